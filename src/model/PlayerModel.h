#pragma once

#include "LyricMotion.h"
#include "PlaybackClock.h"
#include "PlayerPreferences.h"
#include "PlayerServices.h"

#include "artwork/AppArtworkSource.h"
#include "artwork/BackgroundSettings.h"
#include "artwork/WidgetBackground.h"
#include "core/ArtworkPalette.h"
#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/LyricsAnimation.h"
#include "core/LyricsTimeline.h"
#include "core/MusicSnapshot.h"
#include "core/PlaybackPresentation.h"
#include "core/PlayerLayoutMode.h"
#include "lyrics/SpicyLyricsResult.h"
#include "platform/PlayerWindowState.h"
#include "playback/PlaybackReportContinuity.h"

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>

namespace vt {

class NetworkMonitor;
class PlayerRecovery;
class PowerEvents;
struct PreparedArtwork;
struct TrackArtwork;
class SerialExecutor;
class UserDefaults;

// How the model was started: following the players, showing the
// demonstration song, or doing nothing at all.
enum class StartupMode { idle, preview, live };

struct StartupOptions {
    // The launch arguments, compared as whole arguments.
    QStringList arguments;
    // Asks for the demonstration song even without "--preview".
    bool preview = false;
    // The build's own switch for the idle preview.
    bool idlePreviewKey = false;
    // Sleep, wake and network sources for the live mode; without them the
    // model recovers only when told to.
    PowerEvents* power = nullptr;
    NetworkMonitor* network = nullptr;
};

using OptionalSnapshot = std::optional<MusicSnapshot>;
using OptionalImage = std::optional<QImage>;
using OptionalText = std::optional<QString>;
using LineIDSet = QSet<QUuid>;
using LineParentMap = QHash<QUuid, QUuid>;
using CreditList = QList<SpicyCredit>;

// The one application model: it follows the player twice a second, keeps the
// playback clock, loads lyrics and artwork for each song and publishes
// everything the windows draw. It lives on the main thread.
class PlayerModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(vt::OptionalSnapshot snapshot READ snapshot NOTIFY snapshotChanged)
    Q_PROPERTY(vt::LyricsTimeline lyrics READ lyrics NOTIFY lyricsChanged)
    Q_PROPERTY(
        vt::LyricsAnimation lyricsAnimation READ lyricsAnimation WRITE setLyricsAnimation NOTIFY lyricsAnimationChanged)
    Q_PROPERTY(vt::CreditList spicyCredits READ spicyCredits NOTIFY spicyCreditsChanged)
    Q_PROPERTY(vt::LineIDSet backgroundLyricLineIDs READ backgroundLyricLineIDs NOTIFY backgroundLyricLineIDsChanged)
    Q_PROPERTY(vt::LineIDSet oppositeAlignedLyricLineIDs READ oppositeAlignedLyricLineIDs NOTIFY
                   oppositeAlignedLyricLineIDsChanged)
    Q_PROPERTY(
        vt::LineParentMap backgroundLyricParents READ backgroundLyricParents NOTIFY backgroundLyricParentsChanged)
    Q_PROPERTY(QString spicyStatus READ spicyStatus NOTIFY spicyStatusChanged)
    Q_PROPERTY(bool spicyKeySaved READ spicyKeySaved NOTIFY spicyKeySavedChanged)
    Q_PROPERTY(bool usesLyricsBackend READ usesLyricsBackend NOTIFY usesLyricsBackendChanged)
    Q_PROPERTY(bool backendTokenSaved READ backendTokenSaved NOTIFY backendTokenSavedChanged)
    Q_PROPERTY(vt::OptionalImage artwork READ artwork NOTIFY artworkChanged)
    Q_PROPERTY(QColor solidArtworkColor READ solidArtworkColor NOTIFY solidArtworkColorChanged)
    Q_PROPERTY(vt::ArtworkPalette palette READ palette NOTIFY paletteChanged)
    Q_PROPERTY(double dynamicBackgroundDim READ dynamicBackgroundDim WRITE setDynamicBackgroundDim NOTIFY
                   dynamicBackgroundDimChanged)
    Q_PROPERTY(vt::BackgroundFrameRate backgroundFrameRate READ backgroundFrameRate WRITE setBackgroundFrameRate NOTIFY
                   backgroundFrameRateChanged)
    Q_PROPERTY(double dynamicBackgroundSaturation READ dynamicBackgroundSaturation WRITE setDynamicBackgroundSaturation
                   NOTIFY dynamicBackgroundSaturationChanged)
    Q_PROPERTY(vt::DynamicGlassTone dynamicGlassTone READ dynamicGlassTone WRITE setDynamicGlassTone NOTIFY
                   dynamicGlassToneChanged)
    Q_PROPERTY(vt::AppArtworkSource artworkSource READ artworkSource WRITE setArtworkSource NOTIFY artworkSourceChanged)
    Q_PROPERTY(QString artworkStatus READ artworkStatus NOTIFY artworkStatusChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(bool pinned READ pinned WRITE setPinned NOTIFY pinnedChanged)
    Q_PROPERTY(bool showInFullScreenSpaces READ showInFullScreenSpaces WRITE setShowInFullScreenSpaces NOTIFY
                   showInFullScreenSpacesChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY compactChanged)
    Q_PROPERTY(vt::WidgetBackground widgetBackground READ widgetBackground WRITE setWidgetBackground NOTIFY
                   widgetBackgroundChanged)
    Q_PROPERTY(bool showLyrics READ showLyrics WRITE setShowLyrics NOTIFY showLyricsChanged)
    Q_PROPERTY(bool mediaControlsVisible READ mediaControlsVisible WRITE setMediaControlsVisible NOTIFY
                   mediaControlsVisibleChanged)
    Q_PROPERTY(double cinemaFontScale READ cinemaFontScale WRITE setCinemaFontScale NOTIFY cinemaFontScaleChanged)
    Q_PROPERTY(
        bool cinemaWindowZoomed READ cinemaWindowZoomed WRITE setCinemaWindowZoomed NOTIFY cinemaWindowZoomedChanged)
    Q_PROPERTY(vt::PlaybackPresentation presentation READ presentation NOTIFY presentationChanged)
    Q_PROPERTY(vt::OptionalText playbackError READ playbackError WRITE setPlaybackError NOTIFY playbackErrorChanged)
    Q_PROPERTY(bool commandInFlight READ commandInFlight NOTIFY commandInFlightChanged)
    Q_PROPERTY(bool sleeping READ sleeping NOTIFY sleepingChanged)
    Q_PROPERTY(int playbackJumpRevision READ playbackJumpRevision NOTIFY playbackJumpRevisionChanged)
    Q_PROPERTY(bool widgetVisible READ widgetVisible NOTIFY widgetVisibleChanged)
    Q_PROPERTY(bool isResizingPlayer READ isResizingPlayer WRITE setIsResizingPlayer NOTIFY isResizingPlayerChanged)
    Q_PROPERTY(bool hideWhenInactive READ hideWhenInactive WRITE setHideWhenInactive NOTIFY hideWhenInactiveChanged)
    Q_PROPERTY(vt::MusicProviderChoice provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(vt::PlayerWindow* window READ window WRITE setWindow NOTIFY windowChanged)

public:
    static constexpr const char* noSongStatus = "Open your music player and start a song.";
    using Command = PlayerServices::Command;
    // The blocking key-status read: a key is stored; a token of the private
    // lyrics connection is stored.
    using KeyStatusReader = std::function<std::pair<bool, bool>()>;

    // Restores every setting from `defaults` without writing any back
    // (but for the lyric style's own migration).
    PlayerModel(PlayerServices services, UserDefaults& defaults, Clock& clock, QObject* parent = nullptr);
    ~PlayerModel() override;

    // The stored preferences and the window's state; the members below that
    // read or write them pass through.
    PlayerPreferences& preferences() { return m_preferences; }
    const PlayerPreferences& preferences() const { return m_preferences; }
    const StoredPlayerSettings& settings() const { return m_preferences.values(); }
    PlayerWindowState& windowState() { return m_windowState; }
    const PlayerWindowState& windowState() const { return m_windowState; }

    // Published state.
    const OptionalSnapshot& snapshot() const { return m_snapshot; }
    const LyricsTimeline& lyrics() const { return m_lyrics; }
    LyricsAnimation lyricsAnimation() const { return settings().lyricsAnimation; }
    const CreditList& spicyCredits() const { return m_spicyCredits; }
    const LineIDSet& backgroundLyricLineIDs() const { return m_backgroundLyricLineIDs; }
    const LineIDSet& oppositeAlignedLyricLineIDs() const { return m_oppositeAlignedLyricLineIDs; }
    const LineParentMap& backgroundLyricParents() const { return m_backgroundLyricParents; }
    const QString& spicyStatus() const { return m_spicyStatus; }
    bool spicyKeySaved() const { return m_spicyKeySaved; }
    bool usesLyricsBackend() const { return m_usesLyricsBackend; }
    bool backendTokenSaved() const { return m_backendTokenSaved; }
    const OptionalImage& artwork() const { return m_artwork; }
    const QColor& solidArtworkColor() const { return m_solidArtworkColor; }
    const ArtworkPalette& palette() const { return m_palette; }
    double dynamicBackgroundDim() const { return settings().dynamicBackgroundDim; }
    BackgroundFrameRate backgroundFrameRate() const { return settings().backgroundFrameRate; }
    double dynamicBackgroundSaturation() const { return settings().dynamicBackgroundSaturation; }
    DynamicGlassTone dynamicGlassTone() const { return settings().dynamicGlassTone; }
    AppArtworkSource artworkSource() const { return settings().artworkSource; }
    const QString& artworkStatus() const { return m_artworkStatus; }
    const QString& status() const { return m_status; }
    bool enabled() const { return settings().directIntegration; }
    bool pinned() const { return m_windowState.pinned(); }
    bool showInFullScreenSpaces() const { return settings().showInFullScreenSpaces; }
    bool compact() const { return m_compact; }
    WidgetBackground widgetBackground() const { return settings().widgetBackground; }
    bool showLyrics() const { return m_showLyrics; }
    bool mediaControlsVisible() const { return m_mediaControlsVisible; }
    double cinemaFontScale() const { return m_cinemaFontScale; }
    bool cinemaWindowZoomed() const { return m_windowState.fullScreen(); }
    const PlaybackPresentation& presentation() const { return m_presentation; }
    const OptionalText& playbackError() const { return m_playbackError; }
    bool commandInFlight() const { return m_commandInFlight; }
    bool sleeping() const { return m_sleeping; }
    int playbackJumpRevision() const { return m_playbackJumpRevision; }
    bool widgetVisible() const { return m_windowState.widgetVisible(); }
    bool isResizingPlayer() const { return m_windowState.isResizingPlayer(); }
    bool hideWhenInactive() const { return settings().hideWhenInactive; }
    MusicProviderChoice provider() const { return settings().provider; }

    // Settings and view state. Each assignment stores and follows up, also
    // when the value is unchanged.
    void setLyricsAnimation(LyricsAnimation value);
    void setDynamicBackgroundDim(double value);
    void setBackgroundFrameRate(BackgroundFrameRate value);
    void setDynamicBackgroundSaturation(double value);
    void setDynamicGlassTone(DynamicGlassTone value);
    void setArtworkSource(AppArtworkSource value);
    void setPinned(bool value);
    void setShowInFullScreenSpaces(bool value);
    void setWidgetBackground(WidgetBackground value);
    void setShowLyrics(bool value);
    void setMediaControlsVisible(bool value);
    void setCinemaFontScale(double value);
    void setCinemaWindowZoomed(bool value);
    void setPlaybackError(const OptionalText& value);
    void setIsResizingPlayer(bool value);
    void setHideWhenInactive(bool value);
    void setProvider(MusicProviderChoice value);

    // Derived state.
    bool isPlaying() const;
    WidgetBackground effectiveWidgetBackground() const { return settings().widgetBackground; }
    LyricsAnimation effectiveLyricsAnimation() const { return settings().lyricsAnimation; }
    bool wordByWordEnabled() const;
    void setWordByWordEnabled(bool enabled);
    PlayerLayoutMode effectiveLayoutMode() const;
    void selectLayout(PlayerLayoutMode mode);
    const QHash<QUuid, QList<LyricMotion::WordGroup>>& wordGroupsByLine() const { return m_wordGroupsByLine; }
    AppLyricsSource lyricsSource() const { return m_lyricsSource; }
    const QString& trackKey() const { return m_trackKey; }
    const OptionalText& automaticSpotifyID() const { return m_automaticSpotifyID; }
    const PlaybackClock& playbackClock() const { return m_playbackClock; }
    bool refreshing() const { return m_refreshing; }
    bool pendingSeek() const { return m_pendingSeek; }
    bool needsClockReset() const { return m_needsClockReset; }

    // The song position at a monotonic instant (Clock::now()).
    double interpolatedPosition(double instant) const;

    // One refresh pass; a call while one runs returns at once.
    QCoro::Task<void> refresh();
    // Restart the per-track loads under new generations.
    void reloadLyrics(bool forceCatalogRefresh);
    void reloadArtwork();

    // Sleep stops the passes and freezes the clock until the next recovery.
    void prepareForSleep();

    // The window rules; without a window they do nothing.
    void updateWindowVisibility();
    void refreshRenderVisibility();

    // The key of a report: source, track, title and artist joined by colons.
    static QString trackKeyOf(const MusicSnapshot& report);

    // Start-up: chooses the mode once; live mode starts the account, the
    // recovery and the polling, preview mode installs the demonstration song.
    StartupMode start(const StartupOptions& options);
    StartupMode startupMode() const { return m_startupMode; }
    bool polling() const { return m_polling; }
    const PlayerRecovery* recovery() const { return m_recovery.get(); }
    // Switches direct player automation on and runs a pass.
    void enable();
    // Fills the model once with the demonstration song.
    void installPreview(const QStringList& arguments = {});

    // Commands: one at a time; a request while one runs is dropped.
    void perform(Command command, std::optional<double> position = std::nullopt);
    void seek(double fraction);
    void adjustCinemaFontSize(double step);
    QString title() const;
    QString artist() const;
    QString repeatDescription() const;

    // The floating player window the shell hands over; not owned.
    PlayerWindow* window() const { return m_windowState.window(); }
    void setWindow(PlayerWindow* window);
    void applyPin();
    void showPlayer();
    void cycleWidgetMode();
    // The installed application that plays the current report.
    std::optional<QUrl> playingApplicationURL() const;
    bool automaticallyHidden() const { return m_windowState.automaticallyHidden(); }
    bool manuallyShowingInactive() const { return m_windowState.manuallyShowingInactive(); }

    // Wake or the network's return: a pass at once, then the missing loads.
    QCoro::Task<void> recoverPlayback();

    // The Spicy Lyrics key and the user's track links.
    void saveSpicyKey(const QString& key);
    void removeSpicyKey();
    void refreshSpicyKeyStatus(KeyStatusReader readStatus = {});
    void setSpicyTrackLink(const QString& text);
    QString lyricsDiagnosticStatus() const;
    int credentialStatusRevision() const { return m_credentialStatusRevision; }

signals:
    void snapshotChanged();
    void lyricsChanged();
    void lyricsAnimationChanged();
    void spicyCreditsChanged();
    void backgroundLyricLineIDsChanged();
    void oppositeAlignedLyricLineIDsChanged();
    void backgroundLyricParentsChanged();
    void spicyStatusChanged();
    void spicyKeySavedChanged();
    void usesLyricsBackendChanged();
    void backendTokenSavedChanged();
    void artworkChanged();
    void solidArtworkColorChanged();
    void paletteChanged();
    void dynamicBackgroundDimChanged();
    void backgroundFrameRateChanged();
    void dynamicBackgroundSaturationChanged();
    void dynamicGlassToneChanged();
    void artworkSourceChanged();
    void artworkStatusChanged();
    void statusChanged();
    void enabledChanged();
    void pinnedChanged();
    void showInFullScreenSpacesChanged();
    void compactChanged();
    void widgetBackgroundChanged();
    void showLyricsChanged();
    void mediaControlsVisibleChanged();
    void cinemaFontScaleChanged();
    void cinemaWindowZoomedChanged();
    void presentationChanged();
    void playbackErrorChanged();
    void commandInFlightChanged();
    void sleepingChanged();
    void playbackJumpRevisionChanged();
    void widgetVisibleChanged();
    void isResizingPlayerChanged();
    void hideWhenInactiveChanged();
    void providerChanged();
    void windowChanged();

private:
    // Published writes used by the model's own operations.
    void setSnapshot(const OptionalSnapshot& value);
    void setLyrics(const LyricsTimeline& value);
    void setSpicyCredits(const CreditList& value);
    void setBackgroundLyricLineIDs(const LineIDSet& value);
    void setOppositeAlignedLyricLineIDs(const LineIDSet& value);
    void setBackgroundLyricParents(const LineParentMap& value);
    void setSpicyStatus(const QString& value);
    void setArtwork(const OptionalImage& value);
    // A cover with its colours worked out in advance, and its palette.
    void publishArtwork(const PreparedArtwork& value);
    // A load's cover, when it found one, and its status.
    void publishTrackArtwork(const TrackArtwork& value);
    void setPalette(const ArtworkPalette& value);
    void setArtworkStatus(const QString& value);
    void setStatus(const QString& value);
    void setPresentation(const PlaybackPresentation& value);
    void setCompact(bool value);
    // Announces a stored preference under its own signal and follows it up.
    void followPreference(PlayerPreferences::Setting setting);

    static QCoro::Task<void> refreshPass(QPointer<PlayerModel> model);
    static QCoro::Task<void> merge(QPointer<PlayerModel> model, std::optional<MusicSnapshot> report,
                                   std::optional<QString> error);
    static QCoro::Task<void> lyricsLoad(QPointer<PlayerModel> model, MusicSnapshot snapshot, QUuid generation,
                                        std::optional<QString> chosenID, bool forceCatalogRefresh, CancelToken token);
    static QCoro::Task<void> artworkLoad(QPointer<PlayerModel> model, MusicSnapshot snapshot, AppArtworkSource source,
                                         QUuid generation, CancelToken token);
    static QCoro::Task<void> runCommand(QPointer<PlayerModel> model, Command command, MusicSnapshot snapshot,
                                        std::optional<double> position, CancelToken token);
    static QCoro::Task<void> pollingLoop(QPointer<PlayerModel> model, CancelToken token);
    static QCoro::Task<void> runKeyChange(QPointer<PlayerModel> model, std::optional<QString> key);
    static QCoro::Task<void> runKeyStatus(QPointer<PlayerModel> model, KeyStatusReader reader, int revision);
    static QCoro::Task<void> recoverPass(QPointer<PlayerModel> model);
    SerialExecutor& keyExecutor();

    // The same song again: follow what changed about it.
    static QCoro::Task<void> followSong(QPointer<PlayerModel> model, MusicSnapshot report,
                                        std::optional<MusicSnapshot> previous, std::optional<QString> oldSpotifyID);
    void startSong(const QString& key, const MusicSnapshot& report);
    void showNoSong(const QString& text);
    void clearSong(const QString& statusText);
    void applyClockUpdate(const MusicSnapshot& report);
    std::optional<QString> chooseSpotifyID(const MusicSnapshot& snapshot) const;

    PlayerServices m_services;
    UserDefaults& m_defaults;
    Clock& m_clock;

private:
    PlayerPreferences m_preferences;
    PlayerWindowState m_windowState;
    OptionalSnapshot m_snapshot;
    LyricsTimeline m_lyrics;
    CreditList m_spicyCredits;
    LineIDSet m_backgroundLyricLineIDs;
    LineIDSet m_oppositeAlignedLyricLineIDs;
    LineParentMap m_backgroundLyricParents;
    QString m_spicyStatus = QStringLiteral("Add a publishable key to connect Spicy Lyrics.");
    bool m_spicyKeySaved = false;
    bool m_usesLyricsBackend = false;
    bool m_backendTokenSaved = false;
    OptionalImage m_artwork;
    QColor m_solidArtworkColor;
    ArtworkPalette m_palette;
    QString m_artworkStatus = QStringLiteral("No artwork loaded");
    QString m_status = QString::fromLatin1(noSongStatus);
    bool m_compact = false;
    bool m_showLyrics = true;
    bool m_mediaControlsVisible = true;
    double m_cinemaFontScale = 1;
    PlaybackPresentation m_presentation = PlaybackPresentation::noTrack();
    OptionalText m_playbackError;
    bool m_commandInFlight = false;
    bool m_sleeping = false;
    int m_playbackJumpRevision = 0;

    QHash<QUuid, QList<LyricMotion::WordGroup>> m_wordGroupsByLine;
    LyricsAnimation m_rememberedWordAnimation = LyricsAnimation::soft;
    const AppLyricsSource m_lyricsSource = AppLyricsSource::spicy;
    QUuid m_lyricsGeneration = QUuid::createUuid();
    OptionalText m_automaticSpotifyID;
    QUuid m_artworkGeneration = QUuid::createUuid();
    bool m_refreshing = false;
    double m_positionSampleTime = 0;
    PlaybackClock m_playbackClock;
    bool m_pendingSeek = false;
    bool m_needsClockReset = false;
    double m_lastPlaybackJump = PlaybackClock::distantPast;
    std::optional<QUrl> m_lastSpotifyArtworkURL;
    CancelToken m_lyricsLoading;
    CancelToken m_artworkLoading;
    std::optional<QByteArray> m_lastArtworkData;
    QString m_trackKey;
    PlaybackReportContinuity m_reportContinuity;
    int m_credentialStatusRevision = 0;

    StartupMode m_startupMode = StartupMode::idle;
    bool m_started = false;
    bool m_polling = false;
    // Cancelled when the model goes: its polling and a running command end.
    CancelToken m_lifetime;
    std::unique_ptr<PlayerRecovery> m_recovery;
    std::unique_ptr<SerialExecutor> m_keyExecutor;
};

// When the player window shows the artwork alone.
namespace CinemaWindowSizing {
bool usesFullArtwork(QSizeF size, const PlayerModel& model);
// The same rule from the model's values.
bool usesFullArtwork(QSizeF size, bool zoomed, bool loadingLyrics, bool hasLyricLines);
} // namespace CinemaWindowSizing

} // namespace vt
