#pragma once

#include "CompositedView.h"

#include "raster/CachedPicture.h"

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

namespace vt {

class Accessibility;
class CinemaHost;
class FrameClock;
class FrameClockSubscription;

// Where the song stands: elapsed time, a capsule track with a white fill and
// a knob, and the remaining time, in one 28-point row. It re-reads the
// position ten times a second while the song plays and the window can be
// seen, gliding between reads; a click or drag on the track seeks once, when
// the pointer is released. Assistive technologies see one slider,
// "Playback position", that steps five seconds.
class PlaybackBar : public Composited<QWidget> {
    Q_OBJECT
public:
    static constexpr int barHeight = 28;
    static constexpr double refreshRate = 10;
    static constexpr double accessibilityStep = 5;

    PlaybackBar(CinemaHost& host, bool showsTimes, FrameClock* clock = nullptr, Accessibility* accessibility = nullptr,
                QWidget* parent = nullptr);
    ~PlaybackBar() override;

    bool showsTimes() const { return m_showsTimes; }
    void setShowsTimes(bool shows);

    // The fill's share of the track for a position (0 without a song or a duration).
    static double fillFraction(double position, double duration, bool hasSong);
    // The knob's offset from the track's left edge.
    static double knobOffset(double fraction, double trackWidth);
    static QString remainingText(double position, double duration);

    // What the last evaluation shows.
    double displayedPosition() const { return m_position; }
    double displayedFraction() const { return m_fraction; }
    QString elapsedText() const;
    QString remainingText() const;
    QString helpText() const;
    std::optional<double> scrubFraction() const { return m_scrub; }
    bool isHovering() const { return m_hovering; }
    // The track's rectangle in the bar.
    QRectF trackRect() const;
    // Whether the ten-a-second refresh runs.
    bool isRefreshing() const;

    void accessibilityIncrement();
    void accessibilityDecrement();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool canSeek() const;
    double trackFraction(double x) const;
    void evaluate();
    void updateRefresh();
    void setHovering(bool hovering);
    void glide();
    double shownFraction(double now) const;
    double shownKnobOpacity(double now) const;
    double labelWidth(const QString& text) const;
    void adjust(double step);

    // What a paint at `now` shows: the fill's end in eighths of a device
    // pixel, the knob's opacity in 255ths, and the two times.
    struct Picture {
        qint64 fill = -1;
        int knob = -1;
        QString elapsed;
        QString remaining;
        bool operator==(const Picture&) const = default;
    };
    Picture picture(double now) const;
    void paintBar(QPainter& painter, double now);
    // The two times beside the track, in a picture of their own: the fill
    // moves by a step many times a second, the times once.
    struct Times {
        QString elapsed;
        QString remaining;
        bool operator==(const Times&) const = default;
    };
    void paintTimes(QPainter& painter) const;
    // Repaints only when the picture would change: the glide and the reads
    // come far more often than the fill moves by a visible step.
    void updatePicture();

    QPointer<CinemaHost> m_host;
    bool m_showsTimes;
    FrameClock* m_clock;
    Accessibility* m_accessibility;
    std::unique_ptr<FrameClockSubscription> m_refresh;
    std::unique_ptr<FrameClockSubscription> m_glide;

    double m_position = 0;
    // The times the labels show, made when the position is read: the bar
    // asks for them on every frame of its glide.
    QString m_elapsedText;
    QString m_remainingText;
    double m_fraction = 0;
    std::optional<double> m_scrub;
    bool m_dragging = false;
    bool m_hovering = false;

    // The fill glides from where it was to the new fraction.
    double m_glideFrom = 0;
    double m_glideStart = -1e9;
    double m_glideDuration = 0;
    // The knob fades in and out with the hover.
    double m_knobFrom = 0;
    double m_knobTo = 0;
    double m_knobStart = -1e9;
    // The picture of the last paint, and its image. The pixel ratio is the
    // one it was painted at: a glide compares the fill with it on every
    // frame, and asking the widget looks its screen up each time.
    qreal m_scale = 1;
    Picture m_painted;
    CachedPicture<Picture> m_picture;
    CachedPicture<Times> m_times;
    mutable QHash<QString, double> m_labelWidths;
};

} // namespace vt
