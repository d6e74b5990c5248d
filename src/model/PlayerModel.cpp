#include "PlayerModel.h"
#include "PlayerRecovery.h"

#include "artwork/PreparedArtwork.h"
#include "artwork/SolidArtworkColor.h"
#include "core/AppBrand.h"
#include "core/SerialExecutor.h"
#include "core/UserDefaults.h"
#include "playback/PlayerSourcePreference.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

const QString widgetBackgroundKey = QStringLiteral("widgetBackground");
const QString glassToneKey = QStringLiteral("dynamicGlassTone");
const QString artworkSourceKey = QStringLiteral("appArtworkSource");
const QString directIntegrationKey = QStringLiteral("directIntegration");
const QString fullScreenSpacesKey = QStringLiteral("showInFullScreenSpaces");
const QString hideWhenInactiveKey = QStringLiteral("hideWhenInactive");
const QString providerKey = QStringLiteral("provider");

// A number outside its range is stored clamped; one that is not finite stores
// the default. The property keeps what was assigned.
double storedNumber(double value, double fallback, double minimum, double maximum)
{
    return std::isfinite(value) ? std::clamp(value, minimum, maximum) : fallback;
}

} // namespace

PlayerModel::PlayerModel(PlayerServices services, UserDefaults& defaults, Clock& clock, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_defaults(defaults), m_clock(clock),
      m_lyrics(LyricsTimeline::empty()), m_solidArtworkColor(AppBrand::electricBlue()), m_palette(AppBrand::palette()),
      m_positionSampleTime(clock.now())
{
    // Each key once, in a fixed order; nothing is written back here but the
    // lyric style's own migration.
    m_lyricsAnimation = LyricsAnimations::saved(defaults);
    m_dynamicBackgroundDim = DynamicBackgroundDim::saved(defaults);
    m_backgroundFrameRate = BackgroundFrameRates::saved(defaults);
    m_dynamicBackgroundSaturation = DynamicBackgroundSaturation::saved(defaults);
    m_dynamicGlassTone = defaults.string(glassToneKey) == QStringLiteral("colored") ? DynamicGlassTone::colored
                                                                                   : DynamicGlassTone::black;
    m_artworkSource = fromRaw<AppArtworkSource>(defaults.string(artworkSourceKey).value_or(QString()))
                          .value_or(AppArtworkSource::automatic);
    m_enabled = defaults.boolean(directIntegrationKey);
    m_showInFullScreenSpaces = defaults.boolean(fullScreenSpacesKey);
    m_widgetBackground = fromRaw<WidgetBackground>(defaults.string(widgetBackgroundKey).value_or(QString()))
                             .value_or(WidgetBackground::dynamic);
    m_hideWhenInactive = defaults.boolean(hideWhenInactiveKey);
    m_provider = PlayerSourcePreference::saved(defaults.string(providerKey));
}

PlayerModel::~PlayerModel()
{
    // Everything the model started holds it weakly, but none of it may go on
    // running without it: the polling, a command, the loads.
    m_recovery.reset();
    m_lifetime.cancel();
    m_lyricsLoading.cancel();
    m_artworkLoading.cancel();
}

void PlayerModel::enable()
{
    m_enabled = true;
    emit enabledChanged();
    m_defaults.set(directIntegrationKey, true);
    refresh();
}

QString PlayerModel::trackKeyOf(const MusicSnapshot& report)
{
    return rawValue(report.source) + QLatin1Char(':') + report.trackID + QLatin1Char(':') + report.title
        + QLatin1Char(':') + report.artist;
}

bool PlayerModel::isPlaying() const
{
    return !m_sleeping && m_snapshot && m_snapshot->isPlaying;
}

bool PlayerModel::wordByWordEnabled() const
{
    return effectiveLyricsAnimation() != LyricsAnimation::line;
}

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
        value = m_snapshot ? m_snapshot->position : 0;
        if (isPlaying()) {
            const double elapsed = instant - m_positionSampleTime;
            value += elapsed > 0 ? elapsed : 0;
        }
    }
    if (m_snapshot && m_snapshot->duration > 0) {
        value = std::min(value, m_snapshot->duration);
    }
    return value;
}

// Settings: stored on every assignment, then followed up.

void PlayerModel::setLyricsAnimation(LyricsAnimation value)
{
    m_lyricsAnimation = value;
    emit lyricsAnimationChanged();
    m_defaults.set(QString::fromLatin1(LyricsAnimations::storageKey), rawValue(value));
    if (value != LyricsAnimation::line) {
        m_rememberedWordAnimation = value;
        m_defaults.set(QString::fromLatin1(LyricsAnimations::wordStyleKey), rawValue(value));
    }
}

void PlayerModel::setDynamicBackgroundDim(double value)
{
    m_dynamicBackgroundDim = value;
    emit dynamicBackgroundDimChanged();
    m_defaults.set(DynamicBackgroundDim::key,
                   storedNumber(value, DynamicBackgroundDim::defaultValue, DynamicBackgroundDim::minimum,
                                DynamicBackgroundDim::maximum));
}

void PlayerModel::setBackgroundFrameRate(BackgroundFrameRate value)
{
    m_backgroundFrameRate = value;
    emit backgroundFrameRateChanged();
    m_defaults.set(BackgroundFrameRates::key, rawValue(value));
}

void PlayerModel::setDynamicBackgroundSaturation(double value)
{
    m_dynamicBackgroundSaturation = value;
    emit dynamicBackgroundSaturationChanged();
    m_defaults.set(DynamicBackgroundSaturation::key,
                   storedNumber(value, DynamicBackgroundSaturation::defaultValue, DynamicBackgroundSaturation::minimum,
                                DynamicBackgroundSaturation::maximum));
}

void PlayerModel::setDynamicGlassTone(DynamicGlassTone value)
{
    m_dynamicGlassTone = value;
    emit dynamicGlassToneChanged();
    m_defaults.set(glassToneKey, rawValue(value));
}

void PlayerModel::setArtworkSource(AppArtworkSource value)
{
    m_artworkSource = value;
    emit artworkSourceChanged();
    m_defaults.set(artworkSourceKey, rawValue(value));
    reloadArtwork();
}

void PlayerModel::setPinned(bool value)
{
    m_pinned = value;
    emit pinnedChanged();
    applyPin();
}

void PlayerModel::setShowInFullScreenSpaces(bool value)
{
    m_showInFullScreenSpaces = value;
    emit showInFullScreenSpacesChanged();
    m_defaults.set(fullScreenSpacesKey, value);
    applyPin();
}

void PlayerModel::setWidgetBackground(WidgetBackground value)
{
    m_widgetBackground = value;
    emit widgetBackgroundChanged();
    m_defaults.set(widgetBackgroundKey, rawValue(value));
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

void PlayerModel::setCinemaWindowZoomed(bool value)
{
    m_cinemaWindowZoomed = value;
    emit cinemaWindowZoomedChanged();
}

void PlayerModel::setPlaybackError(const OptionalText& value)
{
    m_playbackError = value;
    emit playbackErrorChanged();
}

void PlayerModel::setIsResizingPlayer(bool value)
{
    m_isResizingPlayer = value;
    emit isResizingPlayerChanged();
}

void PlayerModel::setHideWhenInactive(bool value)
{
    m_hideWhenInactive = value;
    emit hideWhenInactiveChanged();
    m_defaults.set(hideWhenInactiveKey, value);
    m_manuallyShowingInactive = false;
    updateWindowVisibility();
}

void PlayerModel::setProvider(MusicProviderChoice value)
{
    m_provider = value;
    emit providerChanged();
    m_defaults.set(providerKey, rawValue(value));
    refresh();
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

void PlayerModel::setArtwork(const OptionalImage& value)
{
    m_artwork = value;
    emit artworkChanged();
    m_solidArtworkColor = SolidArtworkColor::extract(value);
    emit solidArtworkColorChanged();
}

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
    m_playbackClock.freeze(m_clock.now());
    m_needsClockReset = true;
}

} // namespace vt
