/*
 * Stands between the cinema views and the live player model, so the views depend on the CinemaHost
 * interface alone. Reads and commands are forwarded at the moment of the call and no player state
 * is kept here. News travels the other way: the model's signals schedule one coalescer, which
 * emits changed, and the views then read back what they need. Time comes from a separate clock,
 * and opening an application goes through a replaceable function. Model and clock are held by
 * reference and must outlive the host.
 */
#include "PlayerCinemaHost.h"

#include "core/Clock.h"
#include "model/PlayerModel.h"

namespace vt {

PlayerCinemaHost::PlayerCinemaHost(PlayerModel& model, Clock& clock, QObject* parent)
    : CinemaHost(parent), m_model(model), m_clock(clock), m_changes([this] { emit changed(); })
{
    // A value read through this host needs its signal in this list, or views waiting for changed
    // will not hear of it. The braces deduce one type, so each entry must be a signal with the
    // same signature. The running playback position has no entry: views poll it through now() and
    // interpolatedPosition().
    for (auto signal : {&PlayerModel::snapshotChanged,
                        &PlayerModel::sleepingChanged,
                        &PlayerModel::widgetVisibleChanged,
                        &PlayerModel::commandInFlightChanged,
                        &PlayerModel::mediaControlsVisibleChanged,
                        &PlayerModel::artworkChanged,
                        &PlayerModel::playbackJumpRevisionChanged,
                        &PlayerModel::showLyricsChanged,
                        &PlayerModel::presentationChanged,
                        &PlayerModel::lyricsChanged,
                        &PlayerModel::compactChanged,
                        &PlayerModel::cinemaWindowZoomedChanged,
                        &PlayerModel::widgetBackgroundChanged,
                        &PlayerModel::dynamicGlassToneChanged,
                        &PlayerModel::pinnedChanged,
                        &PlayerModel::cinemaFontScaleChanged,
                        &PlayerModel::windowChanged,
                        &PlayerModel::statusChanged,
                        &PlayerModel::enabledChanged,
                        &PlayerModel::playbackErrorChanged}) {
        connect(&model, signal, &m_changes, &ChangeCoalescer::schedule);
    }
}

const std::optional<MusicSnapshot>& PlayerCinemaHost::snapshot() const
{
    // Hands on a reference, so a caller that needs the value to outlast later model changes has to
    // copy it.
    return m_model.snapshot();
}

bool PlayerCinemaHost::isPlaying() const
{
    return m_model.isPlaying();
}

bool PlayerCinemaHost::widgetVisible() const
{
    return m_model.widgetVisible();
}

bool PlayerCinemaHost::commandInFlight() const
{
    return m_model.commandInFlight();
}

bool PlayerCinemaHost::mediaControlsVisible() const
{
    return m_model.mediaControlsVisible();
}

QString PlayerCinemaHost::title() const
{
    return m_model.title();
}

QString PlayerCinemaHost::artist() const
{
    return m_model.artist();
}

QString PlayerCinemaHost::repeatDescription() const
{
    return m_model.repeatDescription();
}

const std::optional<QImage>& PlayerCinemaHost::artwork() const
{
    return m_model.artwork();
}

std::optional<QUrl> PlayerCinemaHost::playingApplicationURL() const
{
    return m_model.playingApplicationURL();
}

double PlayerCinemaHost::now() const
{
    return m_clock.now();
}

double PlayerCinemaHost::interpolatedPosition(double instant) const
{
    // The instant comes from the caller, so a view can read now() once and use the same moment for
    // everything it draws in a frame.
    return m_model.interpolatedPosition(instant);
}

void PlayerCinemaHost::perform(Command command)
{
    m_model.perform(command);
}

void PlayerCinemaHost::seek(double fraction)
{
    // The fraction is passed on as it comes, with no clamping at this level.
    m_model.seek(fraction);
}

void PlayerCinemaHost::openApplication(const QUrl& application)
{
    // Calling an empty std::function throws, and setApplicationOpener() accepts an empty one; the
    // request is then dropped silently.
    if (m_opener) {
        m_opener(application);
    }
}

bool PlayerCinemaHost::showLyrics() const
{
    return m_model.showLyrics();
}

void PlayerCinemaHost::setShowLyrics(bool show)
{
    // Like the other setters here, this emits nothing itself: views learn of the change through
    // the model's own signal and the coalescer.
    m_model.setShowLyrics(show);
}

void PlayerCinemaHost::setMediaControlsVisible(bool visible)
{
    m_model.setMediaControlsVisible(visible);
}

const PlaybackPresentation& PlayerCinemaHost::presentation() const
{
    return m_model.presentation();
}

bool PlayerCinemaHost::hasLyricLines() const
{
    // Only the line list counts, so lyrics that hold no lines are reported as none.
    return !m_model.lyrics().lines.isEmpty();
}

PlayerLayoutMode PlayerCinemaHost::effectiveLayoutMode() const
{
    return m_model.effectiveLayoutMode();
}

void PlayerCinemaHost::selectLayout(PlayerLayoutMode mode)
{
    m_model.selectLayout(mode);
}

void PlayerCinemaHost::cycleWidgetMode()
{
    m_model.cycleWidgetMode();
}

bool PlayerCinemaHost::cinemaWindowZoomed() const
{
    return m_model.cinemaWindowZoomed();
}

WidgetBackground PlayerCinemaHost::effectiveWidgetBackground() const
{
    return m_model.effectiveWidgetBackground();
}

void PlayerCinemaHost::setWidgetBackground(WidgetBackground background)
{
    m_model.setWidgetBackground(background);
}

DynamicGlassTone PlayerCinemaHost::dynamicGlassTone() const
{
    return m_model.dynamicGlassTone();
}

void PlayerCinemaHost::setDynamicGlassTone(DynamicGlassTone tone)
{
    m_model.setDynamicGlassTone(tone);
}

bool PlayerCinemaHost::pinned() const
{
    return m_model.pinned();
}

void PlayerCinemaHost::setPinned(bool pinned)
{
    // The model applies every pin it stores.
    m_model.setPinned(pinned);
}

double PlayerCinemaHost::cinemaFontScale() const
{
    return m_model.cinemaFontScale();
}

void PlayerCinemaHost::setCinemaFontScale(double scale)
{
    m_model.setCinemaFontScale(scale);
}

PlayerWindow* PlayerCinemaHost::window() const
{
    return m_model.window();
}

QString PlayerCinemaHost::status() const
{
    return m_model.status();
}

bool PlayerCinemaHost::enabled() const
{
    return m_model.enabled();
}

void PlayerCinemaHost::enable()
{
    m_model.enable();
}

const std::optional<QString>& PlayerCinemaHost::playbackError() const
{
    return m_model.playbackError();
}

void PlayerCinemaHost::clearPlaybackError()
{
    // Clearing means storing an empty optional through the model's ordinary setter, which leaves
    // the model in charge of announcing it.
    m_model.setPlaybackError(std::nullopt);
}

} // namespace vt
