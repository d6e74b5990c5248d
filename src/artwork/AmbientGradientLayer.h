#pragma once

#include "AmbientGradientRenderer.h"

#include "core/ArtworkPalette.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QWidget;

namespace vt {

class FrameClock;
class FrameClockSubscription;
class WindowVisibility;

// The ambient background of a view: the colour fields, or the blurred cover,
// moving on a motion clock of their own that runs only while the music plays
// and the view can be seen, and keeps its phase while paused. A change of
// cover or colours cross-fades for 0.9 s (at once under Reduce Motion or for
// the first one). Frames come from the frame clock at no more than 30 per
// second; the host repaints on changed().
class AmbientGradientLayer : public QObject {
    Q_OBJECT
public:
    static constexpr double transitionDuration = 0.9;
    static constexpr double maximumRate = 30;

    // `phaseOrigin` seeds the field motion: seconds since 1 January 2001 at
    // creation unless given.
    AmbientGradientLayer(QWidget* host, FrameClock& clock, std::optional<double> phaseOrigin = std::nullopt,
                         QObject* parent = nullptr);
    ~AmbientGradientLayer() override;

    void configure(const std::optional<QImage>& artwork, double saturation, const ArtworkPalette& palette,
                   double intensity, bool playing, bool reduceMotion);
    // Pauses for good and puts everything at its still place.
    void stop();

    // The rendered image for a host of `size` (SoftImage::renderedSize),
    // rendered again only when something moved or changed.
    const QImage& frame(const QSize& size);

    // Motion seconds since the layer was made, paused time left out.
    double motionTime() const;
    bool playing() const { return m_playing; }
    bool running() const { return m_running; }
    bool reducedMotion() const { return m_state.reducedMotion; }
    // The look and the change in progress at the clock's current time.
    AmbientState state() const;
    // How many times the texture was made (tests).
    int textureBuilds() const { return m_textureBuilds; }

signals:
    // Something visible changed; the host repaints.
    void changed();

private:
    void updateClock();
    void tick();
    double motionTime(double at) const;
    double fade() const;
    double fade(double at) const;
    void refreshSubscription();

    QPointer<QWidget> m_host;
    QPointer<FrameClock> m_clock;
    std::unique_ptr<WindowVisibility> m_visibility;
    std::unique_ptr<FrameClockSubscription> m_subscription;
    AmbientGradientRenderer m_renderer;
    AmbientState m_state;

    std::optional<std::optional<qint64>> m_artworkKey;
    double m_saturation = -1;
    std::optional<ArtworkPalette> m_palette;
    double m_intensity = 0;
    bool m_playing = false;
    bool m_running = false;
    bool m_stopped = false;
    double m_pausedTime = 0;
    double m_resumedAt = 0;
    double m_fadeStart = 0;
    bool m_fading = false;
    int m_textureBuilds = 0;

    // The clock's time of the last frame; none after a change, which shows
    // at once.
    std::optional<double> m_shownAt;
    // What the cached frame shows.
    int m_revision = 0;
    int m_renderedRevision = -1;
    double m_renderedTime = -1;
    double m_renderedFade = -1;
    QSize m_renderedSize;
};

} // namespace vt
