/*
 * Supplies interface texts in two forms, one for macOS and one for the Linux desktop, chosen by
 * the constant macWording. Nearly all functions hand both literals to pick(); three branch with if
 * constexpr instead, to reuse another text or to fill in values. Texts returned by pick() keep
 * their %1 and %2, and the caller fills them with arg(). The functions share no state and may be
 * called in any order, but several quote each other's labels, so a renamed label has to be
 * followed through the texts that mention it.
 */
#include "PlatformWording.h"

namespace vt::PlatformWording {

namespace {

// The macOS text first, the desktop's beside it.
QString pick(const char16_t* mac, const char16_t* desktop)
{
    // fromUtf16() gets no length here, so both texts must end in a null, as u"" literals do. The
    // characters are copied into the returned string.
    return QString::fromUtf16(macWording ? mac : desktop);
}

} // namespace

QString generalSubtitle()
{
    return pick(u"Make Versetide feel at home on your Mac.", u"Make Versetide feel at home on your computer.");
}

// A symbol's name and not a sentence to show, so it is not open to rewording like the texts around
// it.
QString shortcutsSymbol()
{
    return pick(u"command", u"keyboard");
}

// Lower-case words parted by spaces. The desktop list is the macOS one plus tray, taskbar and
// autostart; dock and menu stay, so those words are found on either platform.
QString generalKeywords()
{
    return pick(u"startup launch login visibility dock menu music source default player",
                u"startup launch login visibility dock menu tray taskbar autostart music source default player");
}

QString launchAtLoginDetail()
{
    return pick(u"Open Versetide automatically when you sign in to your Mac.",
                u"Open Versetide automatically when you sign in to your computer.");
}

// The two cases differ: macOS waits for the user's approval, while on the desktop the autostart
// entry itself carries Hidden=true. The desktop text therefore offers two ways out, the startup
// settings or removing that line.
QString loginApprovalNote()
{
    return pick(u"Waiting for macOS approval. Enable Versetide in Login Items to finish setup.",
                u"Your desktop has turned off Versetide’s autostart entry (Hidden=true). Turn it on again in your "
                u"desktop’s startup settings, or remove that line from the entry in your autostart folder.");
}

// Names the place loginApprovalNote() sends the user to: Login Items on macOS, the autostart
// folder on the desktop.
QString openLoginItems()
{
    return pick(u"Open Login Items…", u"Open Autostart Folder…");
}

// presenceNote() opens with this label word for word, so the two change together.
QString menuBarOnly()
{
    return pick(u"Menu bar only", u"Tray only");
}

QString dockOnly()
{
    return pick(u"Dock only", u"Taskbar only");
}

// The desktop text ties hiding the taskbar entry to a tray being shown, since without one there
// would be no icon to reopen the player from.
QString presenceNote()
{
    return pick(u"Menu bar only hides the Dock icon. Use the menu-bar logo to reopen the player or Settings.",
                u"Tray only hides the taskbar entry while the desktop shows a tray. Use the tray icon to reopen the "
                u"player or Settings.");
}

QString playerControlTitle()
{
    return pick(u"Automation permissions", u"Player control");
}

QString playerControlDetail()
{
    return pick(u"macOS manages permission to control Music and Spotify separately.",
                u"Linux asks no permission to control a player; controls go to the desktop media session (MPRIS).");
}

// On the desktop no permission is requested, so the text describes what allowing control does
// there: a check of the session bus and turning on Direct player integration.
// waitingForPermission() words the wait for that same check.
QString permissionNote()
{
    return pick(u"Open the player first, then choose whether to allow control in the macOS prompt. Checking playback "
                u"never opens a permission dialog by itself.",
                u"Open the player first, then allow control: Versetide checks that the player is on the session bus "
                u"and turns on Direct player integration. Linux shows no permission prompt.");
}

QString waitingForPermission()
{
    return pick(u"Waiting for your macOS permission choice…", u"Checking the player on the session bus…");
}

// Empty on macOS, where there is nothing to explain. A caller that lays out a row for it has to
// expect an empty string.
QString appleMusicUnavailable()
{
    return pick(u"",
                u"Apple Music is not available on Linux: there is no Music app to read or control here. Choose "
                u"Automatic or Spotify.");
}

QString directIntegrationDetail()
{
    // The only reader it adds on the desktop is the Spotify choice's fallback
    // to Spotify's own media session.
    return pick(u"Read playback and send controls to your local music player.",
                u"Lets the Spotify choice follow Spotify through the desktop media session (MPRIS). Direct "
                u"connections to players are not available on Linux.");
}

// Labels the action that permissionNote() describes. The macOS label ends in an ellipsis because a
// system prompt can follow; the desktop has no such prompt.
QString enableDirectIntegration()
{
    return pick(u"Enable…", u"Turn On");
}

// Other texts write this name out by hand, among them kasetControls(), artworkSourceNote() and
// permissionRefused(), so a new name has to be carried over to them.
QString nowPlayingName()
{
    return pick(u"macOS Now Playing", u"Desktop media session");
}

QString nowPlayingCardTitle()
{
    return pick(u"Now Playing", u"Media session");
}

// Both title() overloads in MusicSnapshot.cpp return this, which keeps the system source and the
// system choice under one name.
QString systemNowPlaying()
{
    return pick(u"System Now Playing", u"System media session");
}

// Adjacent literals join with nothing between them, so each piece but the last ends in its own
// space. Dropping one runs two words together.
QString connectionChoiceNote()
{
    return pick(u"Use your existing music app. Apple Music and Spotify can connect directly; Spotifast connects "
                u"locally. Other services use the active macOS Now Playing session.",
                u"Use your existing music app. Versetide reads the desktop’s active media session (MPRIS): Spotify, "
                u"mpv, browsers and most players. Direct connections to Apple Music and Spotify, and Spotifast, are "
                u"not available on Linux.");
}

// Has to agree with connectionChoiceNote(), which also says that direct connections are not
// available on Linux.
QString directConnectionDetail()
{
    return pick(u"Direct connection · requires macOS Automation permission.",
                u"Direct connection · not available on Linux.");
}

QString nowPlayingServiceDetail()
{
    return pick(u"macOS Now Playing · start music in your app or browser.",
                u"Desktop media session · start music in your app or browser.");
}

QString serviceSupportNote()
{
    return pick(u"Service support depends on the app, browser and macOS version. These cards do not certify every "
                u"control. Seeking, shuffle and repeat appear only when supported by the active source.",
                u"Service support depends on the app, browser and desktop. These cards do not certify every "
                u"control. Seeking, shuffle and repeat appear only when supported by the active source.");
}

// Two paragraphs split by a blank line, the player first and the optional account second. The
// desktop text asks for Direct player integration only when Spotify alone is chosen, in line with
// directIntegrationDetail().
QString spotifySetupNote()
{
    return pick(u"Spotify desktop: open Spotify, play a song, and select Spotify or Automatic in General. Enable "
                u"direct player access and allow Automation when prompted.\n\nSpotify account: click Connect "
                u"Spotify, approve access in your browser, then return here. This optional read-only connection "
                u"supplies exact track identity and matching artwork. It does not change your Spotify or Spotifast "
                u"login.",
                u"Spotify desktop: open Spotify, play a song, and select Spotify or Automatic in General. Versetide "
                u"reads Spotify through the desktop media session (MPRIS); choosing Spotify alone also needs Direct "
                u"player integration on.\n\nSpotify account: click "
                u"Connect Spotify, approve access in your browser, then return here. This optional read-only "
                u"connection supplies exact track identity and matching artwork. It does not change your Spotify or "
                u"Spotifast login.");
}

// The reasons to connect differ because Spotifast has no Linux version: the macOS text speaks of
// its songs, the desktop text of those Spotify plays.
QString spotifyAccountIntro()
{
    return pick(u"Connect Spotify to identify Spotifast songs without waiting for play history.",
                u"Connect Spotify to identify the exact recording and artwork of songs that Spotify plays.");
}

// With nothing to set up on Linux, the desktop text says so first and then points to what does
// work. spotifastHelpSteps() follows the same pattern and should keep telling the same story.
QString spotifastSetupNote()
{
    return pick(u"Choose Automatic in General and play a song in Spotifast. For exact track matching, optionally "
                u"connect the same account in Spotify above.",
                u"Spotifast has no Linux version, so there is nothing to set up here. Versetide reads Spotify and "
                u"other players through the desktop media session (MPRIS); for exact track matching, optionally "
                u"connect your account in Spotify above.");
}

QString spotifastHelpSteps()
{
    return pick(u"Open Spotifast, choose Automatic in Versetide → General, and play music. Local controls do not "
                u"require a developer account.",
                u"Spotifast has no Linux version, so there is nothing to connect here. Play music in Spotify or "
                u"another player: Versetide reads it through the desktop media session (MPRIS).");
}

// The macOS text says "the same" account because it must match the one used in Spotifast; the
// desktop text has no second app to match.
QString spotifastHelpMatching()
{
    return pick(u"Optional matching: connect the same Spotify account in Integrations → Spotify for exact recording "
                u"identity and artwork.",
                u"Optional matching: connect your Spotify account in Integrations → Spotify for the exact recording "
                u"and artwork of what Spotify plays.");
}

// The sentence promises an order: current player, system session, Spotify, Apple Music. If the
// lookup order changes, both texts have to change with it.
QString artworkSourceNote()
{
    return pick(u"Automatic checks the current player, macOS Now Playing, Spotify, then Apple Music. Apple Music uses "
                u"its catalog; Spotify uses matching artwork from the Spotify player or connected account. Unrelated "
                u"songs are never used.",
                u"Automatic checks the current player, the desktop media session, Spotify, then Apple Music. Apple "
                u"Music uses its catalog; Spotify uses matching artwork from the Spotify player or connected account. "
                u"Unrelated songs are never used.");
}

QString backgroundNote()
{
    return pick(u"Native glass requires macOS26; earlier macOS uses material. Illustrations preview each style; your "
                u"artwork determines the actual colors.",
                u"Glass needs a compositing window manager; without one the background is solid. Illustrations "
                u"preview each style; your artwork determines the actual colors.");
}

QString fullScreenSpacesTitle()
{
    return pick(u"Show in full-screen spaces", u"Show over full-screen apps");
}

// The desktop text explains why pinning does not help, so that a setting without effect there is
// not taken for a failure.
QString fullScreenSpacesDetail()
{
    return pick(
        u"While pinned, also show the widget over full-screen apps. Unpinned, it behaves like a regular window.",
        u"Not available on Linux: the window manager keeps a full-screen app above every other window, so it "
        u"covers the widget even while it is pinned.");
}

// The two texts name different causes for a solid window: the Reduce Transparency setting on
// macOS, a compositor without blur on the desktop.
QString liquidGlassDetail()
{
    return pick(u"Give this Settings window a softly translucent glass surface. Reduce Transparency uses a solid "
                u"appearance. Your player’s background is separate.",
                u"Give this Settings window a softly translucent glass surface. Without a compositor that blurs what "
                u"lies behind the window it is solid. Your player’s background is separate.");
}

// Option and Alt are the same modifier to Qt, so one check for AltModifier can serve both texts.
QString moveAndResizeDetail()
{
    return pick(u"Drag any edge or corner to resize. Hold Option to keep the widget centered while resizing from all "
                u"sides in any background. Size and position are remembered; small artwork-only windows otherwise "
                u"settle square.",
                u"Drag any edge or corner to resize. Hold Alt to keep the widget centered while resizing from all "
                u"sides in any background. Size and position are remembered; small artwork-only windows otherwise "
                u"settle square.");
}

// For a Wayland session, where a client cannot raise itself above others. The text names
// QT_QPA_PLATFORM=xcb because under XWayland the window follows X11 rules, which allow it. The
// macOS form is there because pick() takes both.
QString alwaysOnTopWaylandDetail()
{
    return pick(u"Keep the widget above ordinary windows across desktops.",
                u"Not available on native Wayland: the compositor decides which window is in front, and no "
                u"application can keep itself above others. Started through XWayland (QT_QPA_PLATFORM=xcb), "
                u"Versetide can.");
}

// Differs from the desktop text of moveAndResizeDetail() in its promise about position: Wayland
// tells a client neither where its window is nor lets it choose, so only the size is said to be
// remembered. Edit the shared sentences in both places.
QString moveAndResizeWaylandDetail()
{
    if constexpr (macWording) {
        return moveAndResizeDetail();
    }
    return QStringLiteral(
        "Drag any edge or corner to resize. Hold Alt to keep the widget centered while resizing from all sides in "
        "any background. Size is remembered; small artwork-only windows otherwise settle square. On native Wayland "
        "the compositor places the window: no application chooses or learns its own place, so the remembered "
        "position waits for an X11 session.");
}

// Keychain and keyring are the terms used again in privacyNote() and in the messages for failed
// saves and removals below.
QString storedKeyLabel()
{
    return pick(u"Stored in Keychain", u"Stored in your keyring");
}

QString trackLinkNote()
{
    return pick(u"If a song has both clean and explicit versions, paste the Spotify link for the exact version you "
                u"are playing. This match is saved only on this Mac for the current recording.",
                u"If a song has both clean and explicit versions, paste the Spotify link for the exact version you "
                u"are playing. This match is saved only on this computer for the current recording.");
}

// A short value whose reason is in distributionDetail(): not notarized goes with the ad-hoc
// signature, built from source with the missing package.
QString distributionValue()
{
    return pick(u"Direct · not notarized", u"Direct · built from source");
}

QString distributionDetail()
{
    return pick(u"Ad-hoc signed; Apple has not verified the developer identity. Updates are installed manually.",
                u"Built on your computer; no distribution has packaged or signed it. Updates are installed manually.");
}

QString artworkSourcesDetail()
{
    return pick(u"Your player, macOS Now Playing, matching Spotify metadata and Apple’s iTunes catalog provide "
                u"artwork. Playback remains in your music app.",
                u"Your player, the desktop media session, matching Spotify metadata and Apple’s iTunes catalog "
                u"provide artwork. Playback remains in your music app.");
}

// The flag matters only on the desktop; the macOS text is the same either way. With false, this
// text and lrclibSourceDetail() must agree, one saying that lyrics come from LRCLIB and the other
// that it is the only source.
QString spicyLyricsSourceDetail(bool spicyConfigured)
{
    static const char16_t primary[] = u"Primary lyrics provider. Word highlighting requires supplied word timings. "
                                      u"Provider and contributor attribution stays with the lyrics.";
    return pick(primary,
                spicyConfigured ? primary
                                : u"Not configured in this build: Spicy Lyrics needs the program’s own lyrics "
                                  u"backend, so Versetide does not ask it and lyrics come from LRCLIB.");
}

QString lrclibSourceDetail(bool spicyConfigured)
{
    static const char16_t fallback[] =
        u"Fallback lyrics when a usable match is available. Timing may be line-by-line or plain text.";
    // Without Spicy Lyrics there is nothing to fall back from, so LRCLIB is described as the only
    // source and not as the fallback.
    return pick(fallback,
                spicyConfigured ? fallback
                                : u"The only lyrics source in this build: lyrics show when LRCLIB has a usable "
                                  u"match. Timing may be line-by-line or plain text.");
}

QString mediaRemoteAdapterTitle()
{
    return pick(u"MediaRemote Adapter", u"Media session");
}

// The macOS text carries the component's licence. The desktop text says that no separate component
// is included, so it has no licence to name.
QString mediaRemoteAdapterDetail()
{
    return pick(u"BSD-3-Clause licensed component for macOS media sessions.",
                u"Versetide itself reads and controls players over MPRIS on the session bus; no separate component "
                u"is included.");
}

QString privacyNote()
{
    return pick(u"Spotify tokens and an optional Spicy publishable key stay in Keychain. Lyrics requests send "
                u"recording information to the provider.",
                u"Spotify tokens and an optional Spicy publishable key stay in your keyring. Lyrics requests send "
                u"recording information to the provider.");
}

QString spotifyLoginStoreFailed()
{
    return pick(u"Could not store Spotify login in Keychain.", u"Could not store Spotify login in the keyring.");
}

QString spotifyLoginRemoveFailed()
{
    return pick(u"Could not remove Spotify login from Keychain.", u"Could not remove Spotify login from the keyring.");
}

// The caller puts the failure's detail in for %1, as with spicyKeyRemoveFailed(). Shown without
// arg(), the placeholder would stay visible.
QString spicyKeySaveFailed()
{
    return pick(u"Could not save the key in Keychain (%1).", u"Could not save the key in the keyring (%1).");
}

QString spicyKeyRemoveFailed()
{
    return pick(u"Could not remove the key from Keychain (%1).", u"Could not remove the key from the keyring (%1).");
}

QString shortcutHelpNote()
{
    // Qt names the Mac's Delete key Backspace.
    return pick(u"Click a key combination to record. Press Escape to cancel or Delete to clear. Shortcuts work while "
                u"Versetide is active and pause while you type.",
                u"Click a key combination to record. Press Escape to cancel or Backspace to clear. Shortcuts work "
                u"while Versetide is active and pause while you type.");
}

// The modifiers stand in matching order: Qt reports Command as its Control modifier, Option as Alt
// and Control as Meta. shortcutNeedsModifier() lists the same three, so a change to the accepted
// modifiers touches both.
QString shortcutNeedsSingleKey()
{
    return pick(u"Choose a single key with Command, Option, or Control.",
                u"Choose a single key with Ctrl, Alt, or Meta.");
}

QString shortcutReserved()
{
    return pick(u"That shortcut is reserved for a standard macOS command.",
                u"That shortcut is reserved for a standard desktop command.");
}

QString shortcutNeedsModifier()
{
    return pick(u"Include Command, Option, or Control so ordinary typing stays available.",
                u"Include Ctrl, Alt, or Meta so ordinary typing stays available.");
}

QString smallerLyricsStep()
{
    return pick(u"Smaller · ⌘−", u"Smaller · Ctrl+-");
}

// The desktop text names the = key, which on a US keyboard carries the plus sign, and so avoids a
// confusing "Ctrl++".
QString largerLyricsStep()
{
    return pick(u"Larger · ⌘+", u"Larger · Ctrl+=");
}

QString resetLyricsStep()
{
    return pick(u"Reset · ⌘0", u"Reset · Ctrl+0");
}

// Seeking is set apart because it takes another route than the other controls; kasetSeekRefused()
// is the matching message for when that route fails.
QString kasetControls()
{
    return pick(u"Play/pause, skip, shuffle and repeat go directly to Kaset. Seeking uses macOS Now Playing. "
                u"Automation permission is required.",
                u"Play/pause, skip, shuffle and repeat go directly to Kaset. Seeking uses the desktop media session.");
}

QString directControls()
{
    return pick(u"Controls go directly to this player; macOS Automation permission is required for Music and Spotify "
                u"desktop.",
                u"Controls go to this player through the desktop media session (MPRIS) while it is on the "
                u"session bus.");
}

QString mediaSessionControls()
{
    return pick(u"Play/pause, skip and seek requests go to macOS’s active media session. A player may ignore actions "
                u"it does not implement.",
                u"Play/pause, skip and seek requests go to the desktop’s active media session over MPRIS. A player may "
                u"ignore actions it does not implement.");
}

// %1 is the player's name and %2 the status. Both must be filled, in that order, when arg() calls
// are chained.
QString permissionRefused()
{
    return pick(u"Allow %1 control in Versetide Settings → General, or use macOS Now Playing. Automation status: %2.",
                u"Allow %1 control in Versetide Settings → General, or use the desktop media session. Player status: "
                u"%2.");
}

QString permissionTimedOut()
{
    return pick(u"%1 did not respond in time. Reopen the player or choose Automatic to try macOS Now Playing. "
                u"Automation status: %2.",
                u"%1 did not respond in time. Reopen the player or choose Automatic to try the desktop media session. "
                u"Player status: %2.");
}

// The closing words of permissionTimedOut() once its %2 is -1712, without the full stop. The label
// before the number has to stay identical in both functions on each platform, or the mark no
// longer occurs in the message.
QString permissionTimedOutMark()
{
    return pick(u"Automation status: -1712", u"Player status: -1712");
}

// Returns finished text, unlike the functions that leave %1 to the caller. On macOS a status of
// -50 ends the message with "(OSStatus error -50.)"; the desktop text has no place for the number.
QString eventSystemFailed(int status)
{
    // No application answers Apple Events on the desktop: a failure there
    // always means the player has no direct connection.
    if constexpr (macWording) {
        return QStringLiteral("The operation couldn't be completed. (OSStatus error %1.)").arg(status);
    }
    return QStringLiteral("Direct player connections are not available on Linux; Versetide reads players through the "
                          "desktop media session (MPRIS).");
}

// Fills in the values itself. On macOS the first arg() takes %1 and the second %2. On the desktop
// a single arg() replaces all three %1, so "Spotify" appears three times, and the status is left
// out.
QString playerConnectionUnavailable(const QString& player, int status)
{
    if constexpr (macWording) {
        return QStringLiteral("Open %1 and try again. The player connection is unavailable (%2).")
            .arg(player)
            .arg(status);
    }
    return QStringLiteral("Open %1 and play a song, then try again. Versetide reads %1 through the desktop media "
                          "session (MPRIS), where %1 is not the current player.")
        .arg(player);
}

// %1 is left for the caller. The advice after it differs because only macOS has a permission to
// check; on the desktop the likely remedy is a running player.
QString playerRequestFailed()
{
    return pick(u"Player request failed (%1). Check Automation permissions.",
                u"Player request failed (%1). Check that the player is running.");
}

QString kasetCommandRefused()
{
    return pick(u"Kaset did not accept the command. Check Automation permissions.",
                u"Kaset did not accept the command. Check that Kaset is running.");
}

QString kasetSeekRefused()
{
    return pick(u"Kaset did not accept seeking through macOS Now Playing.",
                u"Kaset did not accept seeking through the desktop media session.");
}

// Speaks of "the current player" with no placeholder, so it can be shown as it is, without knowing
// which player holds the session.
QString mediaSessionCommandRefused()
{
    return pick(u"The current player did not accept this control through macOS Now Playing.",
                u"The current player did not accept this control through the desktop media session.");
}

} // namespace vt::PlatformWording
