// The desktop's forms of the texts that name a platform facility say what
// this build really does, and carry none of the Mac's facilities or codes.

#include "core/PlatformWording.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vt {
namespace {

// What only a Mac has or says: its facilities, its prompts and its status
// numbers ("(-600)", "OSStatus error -1712").
const QRegularExpression& macOnly()
{
    // The pattern is compiled once and shared by both tests. It ignores case, so "automation" is
    // caught as well as "Automation". The \b marks limit two words to whole ones: "Spaces" is
    // caught but "workspaces" is not, and "directly" is caught while "Direct player integration"
    // stays allowed.
    static const QRegularExpression words(
        QStringLiteral("macOS|Automation|OSStatus|\\(-\\d+\\)|error -\\d+|\\bspaces\\b|Reduce Transparency|"
                       "Waiting for approval|\\bdirectly\\b|connects locally|permission dialog|"
                       "Enable direct player access"),
        QRegularExpression::CaseInsensitiveOption);
    return words;
}

// Each text is checked both ways: it must match none of macOnly()'s words, and must contain each
// phrase listed for it.
TEST(PlatformWordingTest, DesktopFormsSayWhatTheLinuxBuildDoes)
{
    // The skip returns from the test, so on a Mac build none of the cases below run; the branch is
    // settled at compile time.
    if constexpr (PlatformWording::macWording) {
        GTEST_SKIP() << "a Mac build names its own facilities";
    }
    // The name only labels failures. Phrases in says are fragments, not the whole text, so the
    // wording around them may change freely as long as every fragment stays, with its case.
    struct Case {
        const char* name;
        QString text;
        QStringList says;
    };
    // The functions that take a status number are called with negative ones, so a form that
    // printed the number as "(-600)" or "error -1712" would be caught by macOnly().
    const Case cases[] = {
        {"connectionChoiceNote",
         PlatformWording::connectionChoiceNote(),
         {QStringLiteral("media session (MPRIS)"), QStringLiteral("Spotify, mpv, browsers"),
          QStringLiteral("Spotifast, are not available on Linux")}},
        {"directConnectionDetail",
         PlatformWording::directConnectionDetail(),
         {QStringLiteral("not available on Linux")}},
        {"playerControlDetail",
         PlatformWording::playerControlDetail(),
         {QStringLiteral("no permission"), QStringLiteral("desktop media session (MPRIS)")}},
        {"permissionNote",
         PlatformWording::permissionNote(),
         {QStringLiteral("on the session bus"), QStringLiteral("no permission prompt")}},
        {"spotifySetupNote",
         PlatformWording::spotifySetupNote(),
         {QStringLiteral("through the desktop media session (MPRIS)"), QStringLiteral("Direct player integration on")}},
        {"appleMusicUnavailable",
         PlatformWording::appleMusicUnavailable(),
         {QStringLiteral("Apple Music is not available on Linux"), QStringLiteral("Choose Automatic or Spotify")}},
        {"loginApprovalNote", PlatformWording::loginApprovalNote(), {QStringLiteral("autostart entry (Hidden=true)")}},
        {"fullScreenSpacesTitle", PlatformWording::fullScreenSpacesTitle(), {QStringLiteral("full-screen")}},
        {"fullScreenSpacesDetail",
         PlatformWording::fullScreenSpacesDetail(),
         {QStringLiteral("Not available on Linux")}},
        {"alwaysOnTopWaylandDetail",
         PlatformWording::alwaysOnTopWaylandDetail(),
         {QStringLiteral("Not available on native Wayland"), QStringLiteral("QT_QPA_PLATFORM=xcb")}},
        {"moveAndResizeWaylandDetail",
         PlatformWording::moveAndResizeWaylandDetail(),
         {QStringLiteral("Size is remembered"), QStringLiteral("no application chooses or learns its own place")}},
        {"liquidGlassDetail",
         PlatformWording::liquidGlassDetail(),
         {QStringLiteral("Without a compositor that blurs")}},
        {"mediaRemoteAdapterTitle", PlatformWording::mediaRemoteAdapterTitle(), {QStringLiteral("Media session")}},
        {"mediaRemoteAdapterDetail",
         PlatformWording::mediaRemoteAdapterDetail(),
         {QStringLiteral("over MPRIS on the session bus"), QStringLiteral("no separate component")}},
        {"eventSystemFailed -600",
         PlatformWording::eventSystemFailed(-600),
         {QStringLiteral("not available on Linux"), QStringLiteral("desktop media session")}},
        {"eventSystemFailed -1712",
         PlatformWording::eventSystemFailed(-1712),
         {QStringLiteral("not available on Linux")}},
        {"playerConnectionUnavailable -600",
         PlatformWording::playerConnectionUnavailable(QStringLiteral("Spotify"), -600),
         {QStringLiteral("Open Spotify"), QStringLiteral("reads Spotify through the desktop media session"),
          QStringLiteral("Spotify is not the current player")}},
        {"playerConnectionUnavailable -609",
         PlatformWording::playerConnectionUnavailable(QStringLiteral("Music"), -609),
         {QStringLiteral("Open Music"), QStringLiteral("Music is not the current player")}},
    };
    for (const Case& c : cases) {
        // All the cases fail on the same lines, so the trace is what tells which text was wrong.
        SCOPED_TRACE(c.name);
        // Only the first hit is found, so a text with two forbidden words shows the second after
        // the first is gone.
        const QRegularExpressionMatch found = macOnly().match(c.text);
        EXPECT_FALSE(found.hasMatch()) << found.captured().toStdString() << " in: " << c.text.toStdString();
        // Expectations do not stop the loop, so one run reports every missing phrase of every
        // text.
        for (const QString& phrase : c.says) {
            EXPECT_TRUE(c.text.contains(phrase)) << phrase.toStdString() << " missing from: " << c.text.toStdString();
        }
    }
}

// What the Linux build cannot do that the Mac's texts promise: a Spotifast
// to identify and set up, Spicy Lyrics as the first source, a direct player
// connection and a Music app. The macOS column is the Mac's text exactly.
TEST(PlatformWordingTest, PromisesOnlyWhatTheBuildDoes)
{
    // Unlike the first test's table, this one also holds the Mac's text, so the same cases serve
    // both kinds of build: equality on a Mac, difference and phrases elsewhere.
    struct Case {
        const char* name;
        QString text;
        QString mac;
        QStringList says;
    };
    // Used twice: as the Mac column of the unconfigured Spicy Lyrics case, and at the end as the
    // text that a configured build must give on either platform.
    const QString primary = QStringLiteral("Primary lyrics provider. Word highlighting requires supplied word timings. "
                                           "Provider and contributor attribution stays with the lyrics.");
    // Plays the same two parts for the LRCLIB texts.
    const QString fallback =
        QStringLiteral("Fallback lyrics when a usable match is available. Timing may be line-by-line or plain text.");
    // The two source texts are asked for with false here, which is the form for a build without
    // Spicy Lyrics; the form for true is checked after the loop.
    const Case cases[] = {
        {"spotifyAccountIntro",
         PlatformWording::spotifyAccountIntro(),
         QStringLiteral("Connect Spotify to identify Spotifast songs without waiting for play history."),
         {QStringLiteral("exact recording"), QStringLiteral("songs that Spotify plays")}},
        {"spotifastSetupNote",
         PlatformWording::spotifastSetupNote(),
         QStringLiteral("Choose Automatic in General and play a song in Spotifast. For exact track matching, "
                        "optionally connect the same account in Spotify above."),
         {QStringLiteral("Spotifast has no Linux version"), QStringLiteral("desktop media session (MPRIS)")}},
        {"spotifastHelpSteps",
         PlatformWording::spotifastHelpSteps(),
         QStringLiteral("Open Spotifast, choose Automatic in Versetide → General, and play music. Local controls do "
                        "not require a developer account."),
         {QStringLiteral("Spotifast has no Linux version"), QStringLiteral("desktop media session (MPRIS)")}},
        {"spotifastHelpMatching",
         PlatformWording::spotifastHelpMatching(),
         QStringLiteral("Optional matching: connect the same Spotify account in Integrations → Spotify for exact "
                        "recording identity and artwork."),
         {QStringLiteral("Integrations → Spotify"), QStringLiteral("what Spotify plays")}},
        {"spicyLyricsSourceDetail unconfigured",
         PlatformWording::spicyLyricsSourceDetail(false),
         primary,
         {QStringLiteral("Not configured in this build"), QStringLiteral("lyrics come from LRCLIB")}},
        {"lrclibSourceDetail unconfigured",
         PlatformWording::lrclibSourceDetail(false),
         fallback,
         {QStringLiteral("The only lyrics source in this build")}},
        {"directIntegrationDetail",
         PlatformWording::directIntegrationDetail(),
         QStringLiteral("Read playback and send controls to your local music player."),
         {QStringLiteral("Spotify choice follow Spotify through the desktop media session (MPRIS)"),
          QStringLiteral("not available on Linux")}},
        {"enableDirectIntegration",
         PlatformWording::enableDirectIntegration(),
         QStringLiteral("Enable…"),
         {QStringLiteral("Turn On")}},
        {"directControls",
         PlatformWording::directControls(),
         QStringLiteral("Controls go directly to this player; macOS Automation permission is required for Music and "
                        "Spotify desktop."),
         {QStringLiteral("desktop media session (MPRIS)"), QStringLiteral("on the session bus")}},
    };
    // Neither names what the desktop has none of.
    const QRegularExpression missing(QStringLiteral("\\bMusic\\b|Spotifast songs|Primary|Fallback|Enable…"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Mac build compares the whole text and goes on to the next case, because its texts
        // rightly hold words that macOnly() forbids, such as "macOS Automation permission".
        if constexpr (PlatformWording::macWording) {
            EXPECT_EQ(c.text, c.mac);
            continue;
        }
        // Needed beside the word lists: "Read playback and send controls to your local music
        // player." holds no word from either pattern, so only this line and the phrases below can
        // tell it from a desktop text.
        EXPECT_NE(c.text, c.mac);
        const QRegularExpressionMatch found = macOnly().match(c.text);
        EXPECT_FALSE(found.hasMatch()) << found.captured().toStdString() << " in: " << c.text.toStdString();
        // This pattern minds case, unlike macOnly(): "Music" as the name of a player fails, while
        // "music" in a sentence passes. "Music" must also be a whole word.
        const QRegularExpressionMatch promised = missing.match(c.text);
        EXPECT_FALSE(promised.hasMatch()) << promised.captured().toStdString() << " in: " << c.text.toStdString();
        for (const QString& phrase : c.says) {
            EXPECT_TRUE(c.text.contains(phrase)) << phrase.toStdString() << " missing from: " << c.text.toStdString();
        }
    }

    // A build that can reach Spicy Lyrics says what the Mac's does.
    EXPECT_EQ(PlatformWording::spicyLyricsSourceDetail(true), primary);
    // Outside the loop and its platform branch, so it holds on a Mac and on the desktop alike:
    // with Spicy Lyrics available, LRCLIB is described as the fallback, not as the only source.
    EXPECT_EQ(PlatformWording::lrclibSourceDetail(true), fallback);
}

} // namespace
} // namespace vt
