#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>

class QAbstractButton;
class QPainter;

namespace vt {

class Accessibility;
class FrameClock;
class FrameClockSubscription;

// The hover and press feedback of the player's media buttons: a faint
// rounded highlight while the pointer hovers, the label grown to 1.04 on
// hover and shrunk to 0.9 and dimmed to 0.72 while pressed. Presses move on
// a spring, hovers on a short ease-out; under Reduce Motion nothing moves
// and the label keeps its size (the press still dims it).
class MediaControlButtonStyle : public QObject {
    Q_OBJECT
public:
    struct Feedback {
        double background = 0; // opacity of the white highlight
        double scale = 1;
        double opacity = 1;
        friend bool operator==(const Feedback&, const Feedback&) = default;
    };

    static constexpr double cornerRadius = 12;
    static constexpr double hoverDuration = 0.15;
    static constexpr double springResponse = 0.22;
    static constexpr double springDamping = 0.8;

    // Follows the button's pointer and press; the clock and the settings
    // default to the application's.
    explicit MediaControlButtonStyle(QAbstractButton* button, FrameClock* clock = nullptr,
                                     Accessibility* accessibility = nullptr);
    ~MediaControlButtonStyle() override;

    // Where the feedback settles for a state.
    static Feedback target(bool pressed, bool hovering, bool reduceMotion);
    // The settled share (0 to 1) of a damped spring `elapsed` seconds after it started.
    static double springProgress(double elapsed);
    // The ease-out curve's share after `elapsed` seconds of a hover change.
    static double hoverProgress(double elapsed);

    bool hovering() const { return m_hovering; }
    bool pressed() const { return m_pressed; }
    bool isAnimating() const;
    // The feedback shown now.
    Feedback feedback() const;

    // Draws the highlight over `rect`, then the label scaled about the
    // rectangle's centre and at the feedback's opacity.
    static void paint(QPainter& painter, const QRectF& rect, const Feedback& feedback,
                      const std::function<void(QPainter&)>& label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One animated value: from where it was to its target, on a curve.
    struct Channel {
        double from = 0;
        double to = 0;
        double start = 0;
        bool spring = false;
        double value(double now) const;
        bool settled(double now) const;
    };

    void setState(bool pressed, bool hovering);
    void retarget(Channel& channel, double to, bool spring, double now, bool animate);
    void tick();

    QPointer<QAbstractButton> m_button;
    FrameClock* m_clock;
    Accessibility* m_accessibility;
    std::unique_ptr<FrameClockSubscription> m_frames;
    bool m_hovering = false;
    bool m_pressed = false;
    Channel m_background;
    Channel m_scale;
    Channel m_opacity;
};

} // namespace vt
