#pragma once

#include <QString>
#include <QtGlobal>

// The user-visible texts that name a facility of the platform the program is
// built for: the menu bar and the Dock, Now Playing, Automation, the Keychain,
// Login Items and the Mac keyboard on macOS; the tray, the taskbar, MPRIS on
// the session bus, the keyring, the autostart folder and the PC keyboard on
// the desktop. Both forms sit side by side in the source; the build picks one.
// Texts with "%1" and "%2" are filled in with QString::arg by their users;
// those that take arguments fill them in themselves, since the desktop's form
// has no place for a macOS status.
namespace vt::PlatformWording {

#ifdef Q_OS_MACOS
inline constexpr bool macWording = true;
#else
inline constexpr bool macWording = false;
#endif

// Settings pages.
QString generalSubtitle();
QString generalKeywords();
// The Shortcuts page's symbol: the Command key is a Mac keyboard's only.
QString shortcutsSymbol();

// Startup and app visibility.
QString launchAtLoginDetail();
QString loginApprovalNote();
QString openLoginItems();
QString menuBarOnly();
QString dockOnly();
QString presenceNote();

// The music-player card and its permission request.
QString playerControlTitle();
QString playerControlDetail();
QString permissionNote();
QString waitingForPermission();
// The Apple Music choice and its "Allow Music control…" button: nothing on
// macOS; the desktop has no Music app to read or control.
QString appleMusicUnavailable();
// The Direct player integration row and its button.
QString directIntegrationDetail();
QString enableDirectIntegration();

// The system-wide media session and the integration cards.
QString nowPlayingName();
QString nowPlayingCardTitle();
QString systemNowPlaying();
QString connectionChoiceNote();
QString directConnectionDetail();
QString nowPlayingServiceDetail();
QString serviceSupportNote();
QString spotifySetupNote();
// The Spotify account's status before it is connected.
QString spotifyAccountIntro();
// The Spotifast card's set-up note, and its popover's two paragraphs.
QString spotifastSetupNote();
QString spotifastHelpSteps();
QString spotifastHelpMatching();

// Appearance, lyrics and artwork.
QString artworkSourceNote();
QString backgroundNote();
QString fullScreenSpacesTitle();
QString fullScreenSpacesDetail();
QString moveAndResizeDetail();
// What the window settings say where the windows are native Wayland surfaces
// (WindowSystem::nativeWayland()): no client keeps itself above others, nor
// chooses or learns its own place. A Mac build never runs there and keeps
// its texts.
QString alwaysOnTopWaylandDetail();
QString moveAndResizeWaylandDetail();
// The settings window's own glass.
QString liquidGlassDetail();

// Lyrics connection and About.
QString storedKeyLabel();
QString trackLinkNote();
QString distributionValue();
QString distributionDetail();
QString artworkSourcesDetail();
// The About page's rows of the two lyrics sources; `spicyConfigured` says
// whether this build can reach Spicy Lyrics at all.
QString spicyLyricsSourceDetail(bool spicyConfigured);
QString lrclibSourceDetail(bool spicyConfigured);
// The row of the component that reads the system's media session.
QString mediaRemoteAdapterTitle();
QString mediaRemoteAdapterDetail();
QString privacyNote();

// Secure storage failures; "%1" is the store's status.
QString spotifyLoginStoreFailed();
QString spotifyLoginRemoveFailed();
QString spicyKeySaveFailed();
QString spicyKeyRemoveFailed();

// Keyboard shortcuts.
QString shortcutHelpNote();
QString shortcutNeedsSingleKey();
QString shortcutReserved();
QString shortcutNeedsModifier();
QString smallerLyricsStep();
QString largerLyricsStep();
QString resetLyricsStep();

// Player connections and commands; "%1" is the player, "%2" the status.
QString kasetControls();
QString directControls();
QString mediaSessionControls();
QString permissionRefused();
QString permissionTimedOut();
// The part of the time-out message that turns a direct read or command into
// its scripted fallback.
QString permissionTimedOutMark();
QString playerRequestFailed();
// The event system's own failure with its status, and the message for a
// player that is not there to answer (-600, -609).
QString eventSystemFailed(int status);
QString playerConnectionUnavailable(const QString& player, int status);
QString kasetCommandRefused();
QString kasetSeekRefused();
QString mediaSessionCommandRefused();

} // namespace vt::PlatformWording
