/*
 * Holds the model's published state and passes changes on to its observers. A preference setter
 * only stores its value; the change comes back through PlayerPreferences::changed to
 * followPreference, which emits the matching signal and does any further work. Window state takes
 * the same kind of round trip through signals connected in the constructor, while the remaining
 * setters assign a member and emit at once. The song position is read from the playback clock,
 * with the last snapshot as a fallback until that clock has started.
 */
#include "PlayerModel.h"
#include "PlayerRecovery.h"

#include "artwork/PreparedArtwork.h"
#include "artwork/SolidArtworkColor.h"
#include "core/AppBrand.h"
#include "core/SerialExecutor.h"
#include "core/UserDefaults.h"

#include <algorithm>

namespace vt {

PlayerModel::PlayerModel(PlayerServices services, UserDefaults& defaults, Clock& clock, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_defaults(defaults), m_clock(clock), m_preferences(defaults),
      m_lyrics(LyricsTimeline::empty()), m_solidArtworkColor(AppBrand::electricBlue()), m_palette(AppBrand::palette()),
      m_positionSampleTime(clock.now())
{
    // Connected after the preferences have been restored, so restoring them sets off no follow-up
    // such as an artwork load.
    connect(&m_preferences, &PlayerPreferences::changed, this, &PlayerModel::followPreference);
    connect(&m_windowState, &PlayerWindowState::windowChanged, this, &PlayerModel::windowChanged);
    connect(&m_windowState, &PlayerWindowState::pinnedChanged, this, &PlayerModel::pinnedChanged);
    connect(&m_windowState, &PlayerWindowState::widgetVisibleChanged, this, &PlayerModel::widgetVisibleChanged);
    connect(&m_windowState, &PlayerWindowState::isResizingPlayerChanged, this, &PlayerModel::isResizingPlayerChanged);
    connect(&m_windowState, &PlayerWindowState::fullScreenChanged, this, &PlayerModel::cinemaWindowZoomedChanged);
}

PlayerModel::~PlayerModel()
{
    // Everything the model started holds it weakly, but none of it may go on
    // running without it: the polling, a command, the loads.
    m_recovery.reset();
    // The weak pointers turn null only in QObject's own destructor, after the members are gone, so
    // the tokens have to end the work here.
    m_lifetime.cancel();
    m_lyricsLoading.cancel();
    m_artworkLoading.cancel();
}

void PlayerModel::enable()
{
    m_preferences.set<PlayerPreferences::Setting::directIntegration>(true);
    // Needed because followPreference only announces this setting. The returned task is dropped: a
    // QCoro task starts at once and runs on without it.
    refresh();
}

// Title and artist are part of the key, so a report that keeps its track ID but changes either
// counts as another song. The parts are not escaped: compare keys whole, do not split them.
QString PlayerModel::trackKeyOf(const MusicSnapshot& report)
{
    return rawValue(report.source) + QLatin1Char(':') + report.trackID + QLatin1Char(':') + report.title
        + QLatin1Char(':') + report.artist;
}

// False during sleep even though the snapshot may still say it is playing.
bool PlayerModel::isPlaying() const
{
    return !m_sleeping && m_snapshot && m_snapshot->isPlaying;
}

bool PlayerModel::wordByWordEnabled() const
{
    return effectiveLyricsAnimation() != LyricsAnimation::line;
}

// Switching on brings back the last style that was not `line`. Switching off does not erase it,
// because followPreference remembers only the other styles.
void PlayerModel::setWordByWordEnabled(bool enabled)
{
    setLyricsAnimation(enabled ? m_rememberedWordAnimation : LyricsAnimation::line);
}

PlayerLayoutMode PlayerModel::effectiveLayoutMode() const
{
    return m_compact ? PlayerLayoutMode::compact : PlayerLayoutMode::full;
}

void PlayerModel::selectLayout(PlayerLayoutMode mode)
{
    setCompact(mode == PlayerLayoutMode::compact);
}

double PlayerModel::interpolatedPosition(double instant) const
{
    double value = 0;
    if (m_playbackClock.initialized) {
        value = m_playbackClock.positionAt(instant);
    } else {
        // Until the clock has taken a report, the snapshot's position is carried forward at normal
        // speed: 30 sampled two seconds ago gives 32. An instant before the sample adds nothing.
        value = m_snapshot ? m_snapshot->position : 0;
        if (isPlaying()) {
            const double elapsed = instant - m_positionSampleTime;
            value += elapsed > 0 ? elapsed : 0;
        }
    }
    // Stops the estimate at the song's end when the next report is late. A duration of 0 sets no
    // limit.
    if (m_snapshot && m_snapshot->duration > 0) {
        value = std::min(value, m_snapshot->duration);
    }
    return value;
}

// Settings: stored on every assignment, then followed up.

void PlayerModel::followPreference(PlayerPreferences::Setting setting)
{
    using Setting = PlayerPreferences::Setting;
    // Each case emits its signal before the follow-up work, so observers hear of the new setting
    // before its effects.
    switch (setting) {
    case Setting::lyricsAnimation:
        emit lyricsAnimationChanged();
        if (settings().lyricsAnimation != LyricsAnimation::line) {
            m_rememberedWordAnimation = settings().lyricsAnimation;
        }
        return;
    case Setting::dynamicBackgroundDim:
        emit dynamicBackgroundDimChanged();
        return;
    case Setting::backgroundFrameRate:
        emit backgroundFrameRateChanged();
        return;
    case Setting::dynamicBackgroundSaturation:
        emit dynamicBackgroundSaturationChanged();
        return;
    case Setting::dynamicGlassTone:
        emit dynamicGlassToneChanged();
        return;
    case Setting::artworkSource:
        emit artworkSourceChanged();
        // The cover on show was chosen under the old source, so it is loaded again for the current
        // song.
        reloadArtwork();
        return;
    case Setting::directIntegration:
        emit enabledChanged();
        return;
    case Setting::showInFullScreenSpaces:
        emit showInFullScreenSpacesChanged();
        applyPin();
        return;
    case Setting::widgetBackground:
        emit widgetBackgroundChanged();
        return;
    case Setting::hideWhenInactive:
        emit hideWhenInactiveChanged();
        // Must precede the visibility update, so that a window shown by hand under the old setting
        // is judged afresh by the new one.
        m_windowState.forgetManualShowing();
        updateWindowVisibility();
        return;
    case Setting::provider:
        emit providerChanged();
        // Asks the newly chosen player now, without waiting for the next poll.
        refresh();
        return;
    default:
        // A newer setting is read where it is used, through preferences().
        return;
    }
}

// Emits nothing itself, like the other preference setters here: lyricsAnimationChanged comes from
// followPreference.
void PlayerModel::setLyricsAnimation(LyricsAnimation value)
{
    m_preferences.set<PlayerPreferences::Setting::lyricsAnimation>(value);
}

void PlayerModel::setDynamicBackgroundDim(double value)
{
    m_preferences.set<PlayerPreferences::Setting::dynamicBackgroundDim>(value);
}

void PlayerModel::setBackgroundFrameRate(BackgroundFrameRate value)
{
    m_preferences.set<PlayerPreferences::Setting::backgroundFrameRate>(value);
}

void PlayerModel::setDynamicBackgroundSaturation(double value)
{
    m_preferences.set<PlayerPreferences::Setting::dynamicBackgroundSaturation>(value);
}

void PlayerModel::setDynamicGlassTone(DynamicGlassTone value)
{
    m_preferences.set<PlayerPreferences::Setting::dynamicGlassTone>(value);
}

void PlayerModel::setArtworkSource(AppArtworkSource value)
{
    m_preferences.set<PlayerPreferences::Setting::artworkSource>(value);
}

void PlayerModel::setPinned(bool value)
{
    m_windowState.setPinned(value);
    // Called here because pinning is window state, not a preference: its signal is only forwarded
    // and never reaches followPreference.
    applyPin();
}

void PlayerModel::setShowInFullScreenSpaces(bool value)
{
    m_preferences.set<PlayerPreferences::Setting::showInFullScreenSpaces>(value);
}

void PlayerModel::setWidgetBackground(WidgetBackground value)
{
    m_preferences.set<PlayerPreferences::Setting::widgetBackground>(value);
}

void PlayerModel::setShowLyrics(bool value)
{
    m_showLyrics = value;
    emit showLyricsChanged();
}

void PlayerModel::setMediaControlsVisible(bool value)
{
    m_mediaControlsVisible = value;
    emit mediaControlsVisibleChanged();
}

void PlayerModel::setCinemaFontScale(double value)
{
    m_cinemaFontScale = value;
    emit cinemaFontScaleChanged();
}

// The window state reports back through fullScreenChanged, which the constructor connects to
// cinemaWindowZoomedChanged.
void PlayerModel::setCinemaWindowZoomed(bool value)
{
    m_windowState.setFullScreen(value);
}

void PlayerModel::setPlaybackError(const OptionalText& value)
{
    m_playbackError = value;
    emit playbackErrorChanged();
}

void PlayerModel::setIsResizingPlayer(bool value)
{
    m_windowState.setIsResizingPlayer(value);
}

void PlayerModel::setHideWhenInactive(bool value)
{
    m_preferences.set<PlayerPreferences::Setting::hideWhenInactive>(value);
}

void PlayerModel::setProvider(MusicProviderChoice value)
{
    m_preferences.set<PlayerPreferences::Setting::provider>(value);
}

// Published state written by the model's own operations.

void PlayerModel::setSnapshot(const OptionalSnapshot& value)
{
    m_snapshot = value;
    emit snapshotChanged();
}

void PlayerModel::setLyrics(const LyricsTimeline& value)
{
    m_lyrics = value;
    // The groups are rebuilt before the signal, so an observer of lyricsChanged finds them
    // matching the new lines. They are keyed by line ID, and a line without words gets an empty
    // list.
    m_wordGroupsByLine.clear();
    for (const LyricLine& line : std::as_const(m_lyrics.lines)) {
        m_wordGroupsByLine.insert(line.id, LyricMotion::groups(line));
    }
    emit lyricsChanged();
}

void PlayerModel::setSpicyCredits(const CreditList& value)
{
    m_spicyCredits = value;
    emit spicyCreditsChanged();
}

void PlayerModel::setBackgroundLyricLineIDs(const LineIDSet& value)
{
    m_backgroundLyricLineIDs = value;
    emit backgroundLyricLineIDsChanged();
}

void PlayerModel::setOppositeAlignedLyricLineIDs(const LineIDSet& value)
{
    m_oppositeAlignedLyricLineIDs = value;
    emit oppositeAlignedLyricLineIDsChanged();
}

void PlayerModel::setBackgroundLyricParents(const LineParentMap& value)
{
    m_backgroundLyricParents = value;
    emit backgroundLyricParentsChanged();
}

void PlayerModel::setSpicyStatus(const QString& value)
{
    m_spicyStatus = value;
    emit spicyStatusChanged();
}

// Works the colour out on the calling thread and leaves the palette as it was. A slot called
// directly by artworkChanged still sees the old colour; wait for solidArtworkColorChanged to read
// the new one.
void PlayerModel::setArtwork(const OptionalImage& value)
{
    m_artwork = value;
    emit artworkChanged();
    m_solidArtworkColor = SolidArtworkColor::extract(value);
    emit solidArtworkColorChanged();
}

// Takes the colour and palette ready made, so nothing is extracted from the image here. The three
// values change one after another, each with its own signal.
void PlayerModel::publishArtwork(const PreparedArtwork& value)
{
    m_artwork = value.image;
    emit artworkChanged();
    m_solidArtworkColor = value.solidColor;
    emit solidArtworkColorChanged();
    setPalette(value.palette);
}

void PlayerModel::setPalette(const ArtworkPalette& value)
{
    m_palette = value;
    emit paletteChanged();
}

void PlayerModel::setArtworkStatus(const QString& value)
{
    m_artworkStatus = value;
    emit artworkStatusChanged();
}

void PlayerModel::setStatus(const QString& value)
{
    m_status = value;
    emit statusChanged();
}

void PlayerModel::setPresentation(const PlaybackPresentation& value)
{
    m_presentation = value;
    emit presentationChanged();
}

void PlayerModel::setCompact(bool value)
{
    m_compact = value;
    emit compactChanged();
}

void PlayerModel::prepareForSleep()
{
    m_sleeping = true;
    emit sleepingChanged();
    // Setting m_sleeping is not enough: once started, the clock runs on its own playing flag, and
    // interpolatedPosition would go on advancing through the sleep.
    m_playbackClock.freeze(m_clock.now());
    m_needsClockReset = true;
}

} // namespace vt
