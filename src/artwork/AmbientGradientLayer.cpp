/*
 * Keeps the timing and change tracking behind an animated background and hands the drawing to a
 * renderer. configure() compares its input with what is already held, replaces the parts that
 * differ and may start a cross-fade. Visibility and play state together decide whether motion time
 * advances; ticks from the frame clock record the moment to show and announce a repaint. The host
 * then asks frame() for the picture, which is rendered again if the size, revision, motion time or
 * fade differs from the cached one. Whatever alters the look without moving time therefore has to
 * raise the revision.
 */
#include "AmbientGradientLayer.h"

#include "BlurredArtworkTexture.h"

#include "platform/FrameClock.h"
#include "platform/WindowVisibility.h"

#include <QDateTime>
#include <QWidget>

#include <algorithm>

namespace vt {

namespace {

// Seconds from the Unix epoch to 1 January 2001.
constexpr double referenceDateOffset = 978307200;

double secondsSinceReferenceDate()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000 - referenceDateOffset;
}

} // namespace

AmbientGradientLayer::AmbientGradientLayer(QWidget* host, FrameClock& clock, std::optional<double> phaseOrigin,
                                           QObject* parent)
    : QObject(parent), m_host(host), m_clock(&clock), m_visibility(std::make_unique<WindowVisibility>(host)),
      m_subscription(clock.subscribe([this](double) { tick(); }))
{
    m_state.phaseOrigin = phaseOrigin.value_or(secondsSinceReferenceDate());
    m_subscription->setMaximumRate(maximumRate);
    connect(m_visibility.get(), &WindowVisibility::visibleChanged, this, [this] { updateClock(); });
}

// Defined here because the unique_ptr members need the complete types, which the header just
// declares.
AmbientGradientLayer::~AmbientGradientLayer() = default;

void AmbientGradientLayer::configure(const std::optional<QImage>& artwork, double saturation,
                                     const ArtworkPalette& palette, double intensity, bool playing, bool reduceMotion)
{
    m_state.reducedMotion = reduceMotion;
    // Copied before anything is overwritten, since it becomes the fade's starting look.
    const AmbientLook before = m_state.look;
    bool animate = false;
    bool changedLook = false;

    // The same image object, or none twice, with the same saturation keeps its texture.
    const std::optional<qint64> key = artwork ? std::optional<qint64>(artwork->cacheKey()) : std::nullopt;
    // An empty outer optional means never configured, an empty inner one configured without a
    // cover, so the first call always enters.
    if (!m_artworkKey || *m_artworkKey != key || saturation != m_saturation) {
        std::optional<QImage> texture;
        if (artwork) {
            texture = BlurredArtworkTexture::make(*artwork, saturation);
            ++m_textureBuilds;
        }
        // Gaining a first cover does not by itself ask for a fade; replacing or losing one does.
        const bool hadArtwork = m_artworkKey && m_artworkKey->has_value();
        animate = animate || (!reduceMotion && hadArtwork);
        m_state.look.cover = texture.value_or(QImage());
        m_artworkKey = key;
        m_saturation = saturation;
        changedLook = true;
    }

    const bool sameColours = m_palette && m_palette->primary == palette.primary
        && m_palette->secondary == palette.secondary && m_palette->accent == palette.accent && intensity == m_intensity;
    if (!sameColours) {
        animate = animate || (!reduceMotion && m_palette.has_value());
        m_state.look.palette = palette;
        m_state.look.intensity = intensity;
        m_palette = palette;
        m_intensity = intensity;
        changedLook = true;
    }

    if (changedLook) {
        if (animate && m_clock) {
            // A change during a fade starts from what the old target was.
            m_state.previous = before;
            m_fadeStart = m_clock->now();
            m_fading = true;
        } else {
            m_fading = false;
            m_state.previous = AmbientLook();
        }
        ++m_revision;
    }
    // Reduced motion counts as not playing, which keeps updateClock() from starting the motion.
    m_playing = playing && !reduceMotion;
    updateClock();
    // updateClock() returns early when running stays the same, so a fade begun while paused needs
    // this call to get ticks.
    refreshSubscription();
    if (changedLook) {
        // The last tick may predate the fade's start, so the next frame() reads the clock instead.
        m_shownAt.reset();
        emit changed();
    }
}

void AmbientGradientLayer::stop()
{
    m_stopped = true;
    m_visibility.reset();
    m_running = false;
    m_fading = false;
    // motionTime() is 0 from here on, but the phase origin stays, so the fields rest where that
    // origin puts them.
    m_pausedTime = 0;
    ++m_revision;
    refreshSubscription();
    emit changed();
}

double AmbientGradientLayer::motionTime() const
{
    return motionTime(m_clock ? m_clock->now() : 0);
}

double AmbientGradientLayer::motionTime(double at) const
{
    if (m_stopped) {
        return 0;
    }
    if (m_running && m_clock) {
        // With 12 s banked and a resume at 100, a frame at 103.5 gives 15.5. A recorded tick from
        // before the resume counts as no progress instead of running backwards.
        return m_pausedTime + std::max(0.0, at - m_resumedAt);
    }
    return m_pausedTime;
}

double AmbientGradientLayer::fade() const
{
    return fade(m_clock ? m_clock->now() : 0);
}

double AmbientGradientLayer::fade(double at) const
{
    if (!m_fading || !m_clock) {
        return 1;
    }
    // A fade begun at 10 is at 0.5 when the clock reads 10.45.
    return std::clamp((at - m_fadeStart) / transitionDuration, 0.0, 1.0);
}

AmbientState AmbientGradientLayer::state() const
{
    AmbientState state = m_state;
    state.fade = fade();
    if (state.fade >= 1) {
        state.previous = AmbientLook();
    }
    return state;
}

const QImage& AmbientGradientLayer::frame(const QSize& size)
{
    // The picture as of the last frame the layer took: the window repaints
    // over it more often (the lyrics, the playback bar), and a repaint in
    // between must not render the fields again for a step no one asked for.
    const double at = m_shownAt.value_or(m_clock ? m_clock->now() : 0);
    const double time = m_state.reducedMotion ? 0 : motionTime(at);
    const double currentFade = fade(at);
    if (size != m_renderedSize || m_revision != m_renderedRevision || time != m_renderedTime
        || currentFade != m_renderedFade) {
        m_state.fade = currentFade;
        m_renderer.render(size, m_state, time);
        m_renderedSize = size;
        m_renderedRevision = m_revision;
        m_renderedTime = time;
        m_renderedFade = currentFade;
    }
    return m_renderer.rendered();
}

void AmbientGradientLayer::updateClock()
{
    if (m_stopped || !m_clock) {
        return;
    }
    const bool visible = m_visibility && m_visibility->isVisible();
    const bool run = visible && m_playing;
    // Going on during a run would move m_resumedAt and lose the time since the resume.
    if (run == m_running) {
        return;
    }
    const double now = m_clock->now();
    if (run) {
        m_resumedAt = now;
    } else {
        m_pausedTime += std::max(0.0, now - m_resumedAt);
    }
    m_running = run;
    refreshSubscription();
}

void AmbientGradientLayer::refreshSubscription()
{
    if (m_subscription) {
        // A fade needs ticks even while the music is paused.
        m_subscription->setActive(!m_stopped && (m_running || m_fading));
    }
}

void AmbientGradientLayer::tick()
{
    m_shownAt = m_clock ? std::optional(m_clock->now()) : std::nullopt;
    // Ending the fade here lets the subscription go idle if nothing else moves.
    if (m_fading && fade() >= 1) {
        m_fading = false;
        m_state.previous = AmbientLook();
        ++m_revision;
        refreshSubscription();
    }
    emit changed();
}

} // namespace vt
