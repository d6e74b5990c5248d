/*
 * Checks what NativePlayerAutomation sends to the Music and Spotify players and what it makes of
 * their replies: a MusicSnapshot, a finished command, artwork bytes or an exception. A test
 * scripts replies per property path, runs one operation to its end with test::await or failureOf,
 * then compares the outcome with the transport's record of sent events. That record starts with a
 * permission probe unless the test passes its own permission check or asks for a prompt. The
 * transport and the automation share one manual clock, so scripted delays spend timeouts exactly.
 * Where one transport serves several steps, its record is cleared before a step that counts events
 * afresh.
 */
#include "playback/NativePlayerAutomation.h"
#include "core/PlatformWording.h"
#include "playback/AutomationError.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/ScriptedAppleEventTransport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vt;
using Player = NativePlayerAutomation::Player;
using Command = SystemMediaTransport::Command;
using Answer = test::ScriptedAppleEventTransport::Answer;
using Desc = AppleEventDescriptor;
using vt::test::failureOf;

namespace {

const QString music = QStringLiteral("com.apple.Music");
const QString spotify = QStringLiteral("com.spotify.client");

QString bundleOf(Player player)
{
    return player == Player::music ? music : spotify;
}

// The property code under which the player keeps its track identifier. Spotify's code has two
// trailing spaces that fill it up to four characters; they belong to the path, so a trimmed string
// would script a different property from the one the automation reads.
QString idCode(Player player)
{
    return player == Player::music ? QStringLiteral("pPIS") : QStringLiteral("ID  ");
}

// A running player with a playing track and every property readable.
void scriptPlayer(test::ScriptedAppleEventTransport& transport, Player player)
{
    const QString bundle = bundleOf(player);
    transport.addApplication(bundle);
    // This one property answers both the permission probe and the state read, so a changed answer
    // or delay on it affects both.
    transport.setProperty(bundle, QStringLiteral("pPlS"), Desc::enumeration(fourCharCode("kPSP")));
    transport.setProperty(bundle, QStringLiteral("pTrk/pnam"), Desc::text(QStringLiteral("Halo")));
    transport.setProperty(bundle, QStringLiteral("pTrk/") + idCode(player), Desc::text(QStringLiteral("TRACK-1")));
    transport.setProperty(bundle, QStringLiteral("pTrk/pArt"), Desc::text(QStringLiteral("Beyoncé")));
    transport.setProperty(bundle, QStringLiteral("pTrk/pAlb"), Desc::text(QStringLiteral("I Am... Sasha Fierce")));
    transport.setProperty(bundle, QStringLiteral("pTrk/pDur"), Desc::number(261.5));
    transport.setProperty(bundle, QStringLiteral("pPos"), Desc::number(12.25));
    // The two players keep shuffle and repeat under different codes, and the repeat types differ:
    // Music has an enumeration with a repeat-one value, Spotify a plain boolean. Both start
    // switched on here, which the command tests rely on when they expect the first advance to
    // write false or kRp1.
    if (player == Player::music) {
        transport.setProperty(bundle, QStringLiteral("pShE"), Desc::boolean(true));
        transport.setProperty(bundle, QStringLiteral("pRpt"), Desc::enumeration(fourCharCode("kAll")));
        // Lyrics and composer are scripted for Music alone, and the artwork address for Spotify
        // alone, matching the last reads of each player's snapshot.
        transport.setProperty(bundle, QStringLiteral("pTrk/pLyr"),
                              Desc::text(QStringLiteral("Remember those walls I built")));
        transport.setProperty(bundle, QStringLiteral("pTrk/pCmp"), Desc::text(QStringLiteral("Ryan Tedder")));
    } else {
        transport.setProperty(bundle, QStringLiteral("pShu"), Desc::boolean(true));
        transport.setProperty(bundle, QStringLiteral("pRep"), Desc::boolean(true));
        transport.setProperty(bundle, QStringLiteral("pTrk/aUrl"),
                              Desc::text(QStringLiteral("https://i.scdn.co/image/ab67616d0000b273")));
    }
}

// A null pointer becomes a visible text, so a test that expected a failure and got none reports a
// mismatch in the message comparison.
QString messageOf(std::exception_ptr failure)
{
    return failure ? errorDescription(failure) : QStringLiteral("<no failure>");
}

// Rethrows the stored exception to find its type, because an exception_ptr can't be inspected
// directly. The pointer must not be null. An AutomationError gives its own code; another exception
// gives 0, which the failure table below uses for errors of the event system.
int automationCodeOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AutomationError& error) {
        return error.code();
    } catch (...) {
        return 0;
    }
}

class NativePlayerAutomationTest : public ::testing::Test {
protected:
    // Declared before the transport, which keeps working with its address: members are built in
    // this order and destroyed in reverse.
    test::ManualClock clock{1000};
    test::ScriptedAppleEventTransport transport{&clock};
};

} // namespace

// Maps each permission status to the text the user reads. Statuses -1743 and -1744 share the
// refusal wording, -1712 has the timeout wording, -609 and -600 the connection wording, and other
// values such as -1708 or 42 fall back to a general sentence that still names the player and the
// number.
TEST_F(NativePlayerAutomationTest, PermissionMessagesNameThePlayerAndStatus)
{
    struct Case {
        Player player;
        std::int32_t status;
        QString message;
    };
    const Case cases[] = {
        {Player::spotify, -1743, PlatformWording::permissionRefused().arg(QStringLiteral("Spotify")).arg(-1743)},
        {Player::music, -1744, PlatformWording::permissionRefused().arg(QStringLiteral("Music")).arg(-1744)},
        {Player::music, -1712, PlatformWording::permissionTimedOut().arg(QStringLiteral("Music")).arg(-1712)},
        {Player::spotify, -1712, PlatformWording::permissionTimedOut().arg(QStringLiteral("Spotify")).arg(-1712)},
        {Player::music, -609, PlatformWording::playerConnectionUnavailable(QStringLiteral("Music"), -609)},
        {Player::spotify, -600, PlatformWording::playerConnectionUnavailable(QStringLiteral("Spotify"), -600)},
        {Player::music, -1708,
         QStringLiteral("Could not communicate with Music (-1708). Reopen the player or choose Automatic.")},
        {Player::spotify, 42,
         QStringLiteral("Could not communicate with Spotify (42). Reopen the player or choose Automatic.")},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<QString, bool>> asked;
        // The fourth argument replaces the default permission check. It records what it was asked
        // and answers with the status of the case, so no event is needed to produce the failure.
        NativePlayerAutomation automation(transport, clock, {}, [&](const QString& bundle, bool ask) {
            asked.emplace_back(bundle, ask);
            return c.status;
        });
        const auto failure = failureOf(automation.requirePermission(c.player, true));
        EXPECT_EQ(messageOf(failure), c.message);
        // The error code is 1 whatever the status was; the status itself shows up in the message.
        EXPECT_EQ(automationCodeOf(failure), 1);
        // Must stop the test on a mismatch, since the next lines index the first entry. A count of
        // one also shows that a refusal is not retried.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].first, bundleOf(c.player));
        EXPECT_TRUE(asked[0].second);
    }
    // Status 0 means permission is granted, and then the operation ends without an exception.
    NativePlayerAutomation allowed(transport, clock, {}, [](const QString&, bool) { return 0; });
    EXPECT_EQ(failureOf(allowed.requirePermission(Player::music, false)), nullptr);
}

// Covers the built-in permission check, used when no replacement is passed. Without prompting it
// reads the player state as a probe and turns the result into a status; with prompting it asks the
// transport for permission and sends no event.
TEST_F(NativePlayerAutomationTest, DefaultPermissionProbesWithoutPromptingAndAsksOnlyWhenTold)
{
    NativePlayerAutomation automation(transport, clock);
    // Not running: the probe fails with the system's -600.
    EXPECT_EQ(messageOf(failureOf(automation.requirePermission(Player::music, false))),
              PlatformWording::playerConnectionUnavailable(QStringLiteral("Music"), -600));

    scriptPlayer(transport, Player::spotify);
    // Here the error number travels inside the reply, while the earlier -600 came from the send
    // itself. Both end up as a permission status.
    transport.setProperty(spotify, QStringLiteral("pPlS"), Answer{.errorNumber = -1743});
    // Drops what the earlier probe recorded, so the count below belongs to the next call alone.
    transport.clearSent();
    EXPECT_EQ(messageOf(failureOf(automation.requirePermission(Player::spotify, false))),
              PlatformWording::permissionRefused().arg(QStringLiteral("Spotify")).arg(-1743));
    const auto sent = transport.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].summary, QStringLiteral("core/getd pPlS"));
    EXPECT_DOUBLE_EQ(sent[0].timeout, 0.5);
    EXPECT_EQ(sent[0].options, 0x20013);
    // With the ask flag false, the prompting request must not be touched, or a background check
    // could put a dialog in front of the user.
    EXPECT_TRUE(transport.permissionRequests().isEmpty());

    // The value is valid, but its 0.75 s delay exceeds the probe's 0.5 s timeout. The probe
    // therefore reports -1712 and the timeout wording instead of success.
    transport.setProperty(spotify, QStringLiteral("pPlS"),
                          Answer{.value = Desc::enumeration(fourCharCode("kPSP")), .delay = 0.75});
    EXPECT_EQ(messageOf(failureOf(automation.requirePermission(Player::spotify, false))),
              PlatformWording::permissionTimedOut().arg(QStringLiteral("Spotify")).arg(-1712));

    // This status is kept apart from the scripted property answers, so getting -1744 instead of
    // -1712 shows that the prompting path was taken.
    transport.setPermissionStatus(spotify, -1744);
    transport.clearSent();
    EXPECT_EQ(messageOf(failureOf(automation.requirePermission(Player::spotify, true))),
              PlatformWording::permissionRefused().arg(QStringLiteral("Spotify")).arg(-1744));
    EXPECT_EQ(transport.permissionRequests(), QStringList{spotify});
    EXPECT_TRUE(transport.sent().empty());
}

// Fixes the exact sequence of reads for one snapshot. The order matters because the reads draw on
// a shared time budget: those the report can't do without come first and optional ones last.
TEST_F(NativePlayerAutomationTest, SnapshotReadsInOrderFromTheRightContainers)
{
    struct Case {
        Player player;
        QStringList reads;
    };
    // The state appears twice in each list: first as the permission probe, then as the snapshot's
    // own read. Track properties are addressed through the pTrk container, whereas position,
    // shuffle and repeat belong to the application object and have no prefix.
    const Case cases[] = {
        {Player::music,
         {QStringLiteral("core/getd pPlS"), QStringLiteral("core/getd pPlS"), QStringLiteral("core/getd pTrk/pnam"),
          QStringLiteral("core/getd pTrk/pPIS"), QStringLiteral("core/getd pTrk/pArt"),
          QStringLiteral("core/getd pTrk/pAlb"), QStringLiteral("core/getd pTrk/pDur"),
          QStringLiteral("core/getd pPos"), QStringLiteral("core/getd pShE"), QStringLiteral("core/getd pRpt"),
          QStringLiteral("core/getd pTrk/pLyr"), QStringLiteral("core/getd pTrk/pCmp")}},
        {Player::spotify,
         {QStringLiteral("core/getd pPlS"), QStringLiteral("core/getd pPlS"), QStringLiteral("core/getd pTrk/pnam"),
          QStringLiteral("core/getd pTrk/ID  "), QStringLiteral("core/getd pTrk/pArt"),
          QStringLiteral("core/getd pTrk/pAlb"), QStringLiteral("core/getd pTrk/pDur"),
          QStringLiteral("core/getd pPos"), QStringLiteral("core/getd pShu"), QStringLiteral("core/getd pRep"),
          QStringLiteral("core/getd pTrk/aUrl")}},
    };
    for (const Case& c : cases) {
        // A fresh transport per player keeps the second case's record free of the first player's
        // events.
        test::ScriptedAppleEventTransport player(&clock);
        scriptPlayer(player, c.player);
        NativePlayerAutomation automation(player, clock);
        const MusicSnapshot report = test::await(automation.snapshot(c.player));
        EXPECT_EQ(player.sentSummaries(), c.reads);
        for (const auto& sent : player.sent()) {
            EXPECT_EQ(sent.event.targetBundleIdentifier, bundleOf(c.player));
            EXPECT_EQ(sent.event.returnID, -1);
            EXPECT_EQ(sent.event.transactionID, 0);
            EXPECT_EQ(sent.options, 0x20013);
            // No reply is delayed here, so the budget stays full and each read gets the whole 0.5
            // s.
            EXPECT_DOUBLE_EQ(sent.timeout, 0.5);
        }

        EXPECT_EQ(report.source, c.player == Player::music ? PlaybackSource::appleMusic : PlaybackSource::spotify);
        EXPECT_EQ(report.trackID, QStringLiteral("TRACK-1"));
        EXPECT_EQ(report.title, QStringLiteral("Halo"));
        EXPECT_EQ(report.artist, QStringLiteral("Beyoncé"));
        EXPECT_EQ(report.album, QStringLiteral("I Am... Sasha Fierce"));
        EXPECT_DOUBLE_EQ(report.duration, 261.5);
        EXPECT_DOUBLE_EQ(report.position, 12.25);
        EXPECT_TRUE(report.isPlaying);
        EXPECT_TRUE(report.shuffleEnabled);
        // For Music this comes from kAll, for Spotify from the boolean. Repeat-one stays false in
        // both, because kAll repeats the list and Spotify's boolean can't express a single track.
        EXPECT_TRUE(report.repeatEnabled);
        EXPECT_FALSE(report.repeatOne);
        EXPECT_TRUE(report.supportsShuffle);
        EXPECT_TRUE(report.supportsRepeat);
        // These optional fields stay unset for a native player. In particular the snapshot carries
        // no image bytes; Music's artwork is fetched separately through musicArtwork.
        EXPECT_FALSE(report.sourceBundleIdentifier);
        EXPECT_FALSE(report.sourceName);
        EXPECT_FALSE(report.artworkData);
        if (c.player == Player::music) {
            EXPECT_EQ(report.staticLyrics, QStringLiteral("Remember those walls I built"));
            EXPECT_EQ(report.composerCredits, QStringLiteral("Ryan Tedder"));
            EXPECT_FALSE(report.artworkURL);
        } else {
            // Spotify is not asked for lyrics or a composer. The lyrics are then an empty string,
            // while the composer is an unset optional, so a comparison must not mix up the two
            // forms of absence.
            EXPECT_EQ(report.staticLyrics, QStringLiteral(""));
            EXPECT_FALSE(report.composerCredits);
            EXPECT_EQ(report.artworkURL, QUrl(QStringLiteral("https://i.scdn.co/image/ab67616d0000b273")));
        }
    }
}

// Changes one property of a healthy player per case and checks the field it feeds. None of these
// answers fails the snapshot, even where the changed property can't be read.
TEST_F(NativePlayerAutomationTest, ReportFieldsFollowThePlayersRules)
{
    struct Case {
        const char* name;
        Player player;
        QString path;
        Answer answer;
        // Receives the finished report, so a case can test several fields and also confirm that a
        // neighbouring one was left alone.
        std::function<void(const MusicSnapshot&)> check;
    };
    // Spotify durations above 36000 are taken as milliseconds: 36000 stays 36000 s, 36001 becomes
    // 36.001 s and 180000 becomes 180 s. Music's 40000 is left as it is. An empty or valueless
    // track identifier falls back to the title, an empty artist becomes "Unknown artist", and an
    // empty album stays empty.
    const std::vector<Case> cases = {
        {"spotify 36000 s stays",
         Player::spotify,
         QStringLiteral("pTrk/pDur"),
         {.value = Desc::number(36000)},
         [](const MusicSnapshot& r) { EXPECT_DOUBLE_EQ(r.duration, 36000); }},
        {"spotify 36001 is ms",
         Player::spotify,
         QStringLiteral("pTrk/pDur"),
         {.value = Desc::number(36001)},
         [](const MusicSnapshot& r) { EXPECT_DOUBLE_EQ(r.duration, 36.001); }},
        {"spotify 180000 ms",
         Player::spotify,
         QStringLiteral("pTrk/pDur"),
         {.value = Desc::int32(180000)},
         [](const MusicSnapshot& r) { EXPECT_DOUBLE_EQ(r.duration, 180); }},
        {"music 40000 stays",
         Player::music,
         QStringLiteral("pTrk/pDur"),
         {.value = Desc::number(40000)},
         [](const MusicSnapshot& r) { EXPECT_DOUBLE_EQ(r.duration, 40000); }},
        {"music repeat one",
         Player::music,
         QStringLiteral("pRpt"),
         {.value = Desc::enumeration(fourCharCode("kRp1"))},
         [](const MusicSnapshot& r) {
             EXPECT_TRUE(r.repeatEnabled);
             EXPECT_TRUE(r.repeatOne);
         }},
        {"music repeat all",
         Player::music,
         QStringLiteral("pRpt"),
         {.value = Desc::enumeration(fourCharCode("kAll"))},
         [](const MusicSnapshot& r) {
             EXPECT_TRUE(r.repeatEnabled);
             EXPECT_FALSE(r.repeatOne);
         }},
        {"music repeat off",
         Player::music,
         QStringLiteral("pRpt"),
         {.value = Desc::enumeration(fourCharCode("kRpO"))},
         [](const MusicSnapshot& r) {
             // Off is still a readable answer, so repeat remains supported although it is not
             // enabled. This is what separates a switched-off control from one the player can't
             // offer.
             EXPECT_FALSE(r.repeatEnabled);
             EXPECT_FALSE(r.repeatOne);
             EXPECT_TRUE(r.supportsRepeat);
         }},
        {"music repeat unreadable",
         Player::music,
         QStringLiteral("pRpt"),
         {.errorNumber = -1728},
         [](const MusicSnapshot& r) {
             // A failed repeat read clears both the value and the support flag but leaves shuffle
             // alone, because each optional read is judged by itself.
             EXPECT_FALSE(r.repeatEnabled);
             EXPECT_FALSE(r.supportsRepeat);
             EXPECT_TRUE(r.supportsShuffle);
         }},
        {"spotify shuffle unreadable",
         Player::spotify,
         QStringLiteral("pShu"),
         {.systemError = -1712},
         [](const MusicSnapshot& r) {
             // A failure of the send counts the same as an error number in the reply: shuffle
             // becomes unsupported, and the repeat read that follows still takes place.
             EXPECT_FALSE(r.shuffleEnabled);
             EXPECT_FALSE(r.supportsShuffle);
             EXPECT_TRUE(r.repeatEnabled);
         }},
        {"empty identifier",
         Player::music,
         QStringLiteral("pTrk/pPIS"),
         {.value = Desc::text(QStringLiteral(""))},
         [](const MusicSnapshot& r) { EXPECT_EQ(r.trackID, QStringLiteral("Halo")); }},
        {"identifier without a value",
         Player::spotify,
         QStringLiteral("pTrk/ID  "),
         {},
         [](const MusicSnapshot& r) { EXPECT_EQ(r.trackID, QStringLiteral("Halo")); }},
        {"empty artist",
         Player::music,
         QStringLiteral("pTrk/pArt"),
         {.value = Desc::text(QStringLiteral(""))},
         [](const MusicSnapshot& r) { EXPECT_EQ(r.artist, QStringLiteral("Unknown artist")); }},
        {"empty album",
         Player::spotify,
         QStringLiteral("pTrk/pAlb"),
         {.value = Desc::text(QStringLiteral(""))},
         [](const MusicSnapshot& r) { EXPECT_EQ(r.album, QStringLiteral("")); }},
        {"paused",
         Player::music,
         QStringLiteral("pPlS"),
         {.value = Desc::enumeration(fourCharCode("kPSp"))},
         [](const MusicSnapshot& r) { EXPECT_FALSE(r.isPlaying); }},
        {"artwork text no URL",
         Player::spotify,
         QStringLiteral("pTrk/aUrl"),
         {.value = Desc::text(QStringLiteral(""))},
         [](const MusicSnapshot& r) { EXPECT_FALSE(r.artworkURL); }},
        {"lyrics unreadable, composer still read",
         Player::music,
         QStringLiteral("pTrk/pLyr"),
         {.errorNumber = -1728},
         [](const MusicSnapshot& r) {
             // Failed lyrics collapse to an empty string and don't end the optional reads, so the
             // composer after them is still filled in.
             EXPECT_EQ(r.staticLyrics, QStringLiteral(""));
             EXPECT_EQ(r.composerCredits, QStringLiteral("Ryan Tedder"));
         }},
        {"composer unreadable",
         Player::music,
         QStringLiteral("pTrk/pCmp"),
         {.errorNumber = -1728},
         [](const MusicSnapshot& r) { EXPECT_FALSE(r.composerCredits); }},
        {"composer empty",
         Player::music,
         QStringLiteral("pTrk/pCmp"),
         {.value = Desc::text(QStringLiteral(""))},
         [](const MusicSnapshot& r) { EXPECT_EQ(r.composerCredits, QStringLiteral("")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedAppleEventTransport player(&clock);
        scriptPlayer(player, c.player);
        // Has to follow scriptPlayer, which writes the same paths and would otherwise put the
        // healthy answer back.
        player.setProperty(bundleOf(c.player), c.path, c.answer);
        NativePlayerAutomation automation(player, clock);
        c.check(test::await(automation.snapshot(c.player)));
    }
}

// Counterpart to the optional fields: a problem with the state, title, artist, duration or
// position ends the whole snapshot with an exception and yields no partial report.
TEST_F(NativePlayerAutomationTest, RequiredReadFailuresFailTheSnapshot)
{
    struct Case {
        const char* name;
        Player player;
        QString path;
        Answer answer;
        const char* message;
        int automationCode; // 0: the system's own error
    };
    // The cases hold bare pointers into these byte arrays, so the arrays must stay alive and
    // unchanged until the loop is done.
    const QByteArray requestFailed = PlatformWording::playerRequestFailed().arg(-10004).toUtf8();
    const QByteArray invalid = PlatformWording::eventSystemFailed(-609).toUtf8();
    const QByteArray timedOut = PlatformWording::eventSystemFailed(-1712).toUtf8();
    // Three kinds of failure keep different codes. A stopped player or an empty title is the
    // automation's own finding and has code 1. An error number inside a reply is passed on as the
    // code, here -10004. A failed send has code 0 in this table, including the duration read,
    // whose 0.6 s delay outlasts its 0.5 s timeout and gives -1712.
    const std::vector<Case> cases = {
        {"stopped",
         Player::music,
         QStringLiteral("pPlS"),
         {.value = Desc::enumeration(fourCharCode("kPSS"))},
         "Music has no current track.",
         1},
        {"empty title",
         Player::spotify,
         QStringLiteral("pTrk/pnam"),
         {.value = Desc::text(QStringLiteral(""))},
         "Spotify has no current track.",
         1},
        {"errn on artist",
         Player::music,
         QStringLiteral("pTrk/pArt"),
         {.errorNumber = -10004},
         requestFailed.constData(),
         -10004},
        {"no position", Player::spotify, QStringLiteral("pPos"), {.systemError = -609}, invalid.constData(), 0},
        {"duration timed out",
         Player::music,
         QStringLiteral("pTrk/pDur"),
         {.value = Desc::number(1), .delay = 0.6},
         timedOut.constData(),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedAppleEventTransport player(&clock);
        scriptPlayer(player, c.player);
        // For the stopped case this answer also serves the permission probe. The probe succeeds,
        // since it needs a reply and not a playing state, and the failure comes from the state
        // read after it.
        player.setProperty(bundleOf(c.player), c.path, c.answer);
        NativePlayerAutomation automation(player, clock);
        const auto failure = failureOf(automation.snapshot(c.player));
        EXPECT_EQ(messageOf(failure), QString::fromUtf8(c.message));
        EXPECT_EQ(automationCodeOf(failure), c.automationCode);
    }
}

// A read may take at most 0.5 s and at most what is left of the 2 s budget, whichever is smaller.
// The recorded timeouts show that limit shrinking as slow replies use up the time.
TEST_F(NativePlayerAutomationTest, ReadsShareATwoSecondBudget)
{
    scriptPlayer(transport, Player::music);
    // Adds a delay while keeping the value already scripted for the path, so the path must have
    // been set up beforehand.
    auto slow = [&](const QString& path, double delay) {
        transport.setProperty(music, path, Answer{.value = transport.propertyValue(music, path), .delay = delay});
    };
    // Permission probe and state read take 0.5 s each; the budget starts after the probe.
    slow(QStringLiteral("pPlS"), 0.5);
    // A reply that takes exactly its timeout still counts as received: this read and the state
    // read both use the full 0.5 s and the snapshot goes on.
    slow(QStringLiteral("pTrk/pnam"), 0.5);
    slow(QStringLiteral("pTrk/pPIS"), 0.25);
    slow(QStringLiteral("pTrk/pArt"), 0.25);
    slow(QStringLiteral("pTrk/pAlb"), 0.25); // 1.75 s spent
    // Sent with 0.25 s left, this reply takes 0.125 s, so the repeat, lyrics and composer reads
    // get 0.125 s each. Those three answer at once and spend nothing more.
    slow(QStringLiteral("pShE"), 0.125);
    NativePlayerAutomation automation(transport, clock);
    const MusicSnapshot report = test::await(automation.snapshot(Player::music));

    std::vector<double> timeouts;
    for (const auto& sent : transport.sent()) {
        timeouts.push_back(sent.timeout);
    }
    // probe, pPlS, pnam, pPIS, pArt, pAlb (1.75 s spent), pDur, pPos, pShE (0.125 s more), pRpt, pLyr, pCmp
    const std::vector<double> expected{0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.25, 0.25, 0.25, 0.125, 0.125, 0.125};
    // Exact comparison of doubles works because the delays are binary fractions such as 0.5, 0.25
    // and 0.125, which add and subtract without rounding. A delay like 0.1 would need a tolerance
    // here.
    EXPECT_EQ(timeouts, expected);
    EXPECT_TRUE(report.supportsShuffle);
    EXPECT_TRUE(report.supportsRepeat);
}

// Shows both sides of an exhausted budget: optional reads are skipped quietly, whereas a required
// read that has no time left fails the snapshot. In neither case is the read sent with a zero
// timeout.
TEST_F(NativePlayerAutomationTest, SpentBudgetSkipsExtrasButFailsRequiredReads)
{
    {
        // The delays add up to 0.5 + 0.5 + 0.5 + 0.25 + 0.125 + 0.125 = 2.0 s. The position is the
        // last required read; it is sent with 0.125 s left and answers in exactly that time, so
        // the budget ends just after it.
        scriptPlayer(transport, Player::music);
        for (const auto& [path, delay] : std::vector<std::pair<QString, double>>{{QStringLiteral("pTrk/pnam"), 0.5},
                                                                                 {QStringLiteral("pTrk/pPIS"), 0.5},
                                                                                 {QStringLiteral("pTrk/pArt"), 0.5},
                                                                                 {QStringLiteral("pTrk/pAlb"), 0.25},
                                                                                 {QStringLiteral("pTrk/pDur"), 0.125},
                                                                                 {QStringLiteral("pPos"), 0.125}}) {
            transport.setProperty(music, path, Answer{.value = transport.propertyValue(music, path), .delay = delay});
        }
        NativePlayerAutomation automation(transport, clock);
        const MusicSnapshot report = test::await(automation.snapshot(Player::music));
        // The position closes the record, which shows that shuffle, repeat, lyrics and composer
        // were not even attempted.
        EXPECT_EQ(transport.sentSummaries().last(), QStringLiteral("core/getd pPos"));
        EXPECT_EQ(report.title, QStringLiteral("Halo"));
        // A skipped read looks the same in the report as an unreadable one: unsupported, disabled,
        // empty or unset.
        EXPECT_FALSE(report.supportsShuffle);
        EXPECT_FALSE(report.supportsRepeat);
        EXPECT_FALSE(report.shuffleEnabled);
        EXPECT_FALSE(report.repeatEnabled);
        EXPECT_EQ(report.staticLyrics, QStringLiteral(""));
        EXPECT_FALSE(report.composerCredits);
    }
    {
        test::ScriptedAppleEventTransport player(&clock);
        scriptPlayer(player, Player::spotify);
        // Four replies of 0.5 s use the 2 s before the album, which is still required. The
        // permission probe takes another 0.5 s through the same state property, but that falls
        // before the budget starts.
        for (const QString& path : {QStringLiteral("pPlS"), QStringLiteral("pTrk/pnam"), QStringLiteral("pTrk/ID  "),
                                    QStringLiteral("pTrk/pArt")}) {
            player.setProperty(spotify, path, Answer{.value = player.propertyValue(spotify, path), .delay = 0.5});
        }
        NativePlayerAutomation automation(player, clock);
        const auto failure = failureOf(automation.snapshot(Player::spotify));
        EXPECT_EQ(messageOf(failure), QStringLiteral("Spotify did not respond in time. Try again."));
        // Running out of budget is the automation's own error with code 1, unlike a single
        // timed-out read, which surfaces as a system error with code 0.
        EXPECT_EQ(automationCodeOf(failure), 1);
        EXPECT_EQ(player.sentSummaries().last(), QStringLiteral("core/getd pTrk/pArt"));
    }
}

// Cancellation is checked before anything else, so a token cancelled in advance stops even the
// permission probe. It surfaces as Cancelled and not as an AutomationError, which lets callers
// tell it from a player failure.
TEST_F(NativePlayerAutomationTest, CancelledOperationsSendNothing)
{
    scriptPlayer(transport, Player::music);
    NativePlayerAutomation automation(transport, clock);
    CancelToken token;
    token.cancel();
    EXPECT_THROW(test::await(automation.snapshot(Player::music, token)), Cancelled);
    EXPECT_THROW(test::await(automation.command(Command::next, Player::music, std::nullopt, token)), Cancelled);
    EXPECT_THROW(test::await(automation.musicArtwork(QStringLiteral("TRACK-1"), token)), Cancelled);
    EXPECT_TRUE(transport.sent().empty());
}

// Lists the events behind each command. Playback and track changes are a single event without
// parameters; shuffle and repeat read the current value and write the next one; a seek writes the
// position directly.
TEST_F(NativePlayerAutomationTest, CommandsSendTheirEvents)
{
    struct Case {
        Player player;
        Command command;
        std::optional<double> position;
        QStringList events; // after the permission probe
        // Set together with setValue for commands that write a property; both stay empty for plain
        // events.
        QString setPath;
        std::optional<Desc> setValue;
    };
    // Music's own events use the hook suite and Spotify's the spfy suite, and the previous-track
    // event is Back in one and Prev in the other. Shuffle starts as true and is written as false.
    // Music's repeat starts at kAll and moves to kRp1, while Spotify's boolean flips to false.
    // Seeking to 0.0 is valid and must not be treated as a position that wasn't given.
    const std::vector<Case> cases = {
        {Player::music, Command::togglePlayback, {}, {QStringLiteral("hook/PlPs")}},
        {Player::spotify, Command::togglePlayback, {}, {QStringLiteral("spfy/PlPs")}},
        {Player::music, Command::next, {}, {QStringLiteral("hook/Next")}},
        {Player::spotify, Command::next, {}, {QStringLiteral("spfy/Next")}},
        {Player::music, Command::previous, {}, {QStringLiteral("hook/Back")}},
        {Player::spotify, Command::previous, {}, {QStringLiteral("spfy/Prev")}},
        {Player::music,
         Command::advanceShuffle,
         {},
         {QStringLiteral("core/getd pShE"), QStringLiteral("core/setd pShE")},
         QStringLiteral("pShE"),
         Desc::boolean(false)},
        {Player::spotify,
         Command::advanceShuffle,
         {},
         {QStringLiteral("core/getd pShu"), QStringLiteral("core/setd pShu")},
         QStringLiteral("pShu"),
         Desc::boolean(false)},
        {Player::spotify,
         Command::advanceRepeat,
         {},
         {QStringLiteral("core/getd pRep"), QStringLiteral("core/setd pRep")},
         QStringLiteral("pRep"),
         Desc::boolean(false)},
        {Player::music,
         Command::advanceRepeat,
         {},
         {QStringLiteral("core/getd pRpt"), QStringLiteral("core/setd pRpt")},
         QStringLiteral("pRpt"),
         Desc::enumeration(fourCharCode("kRp1"))},
        {Player::music,
         Command::seek,
         95.5,
         {QStringLiteral("core/setd pPos")},
         QStringLiteral("pPos"),
         Desc::number(95.5)},
        {Player::spotify,
         Command::seek,
         0.0,
         {QStringLiteral("core/setd pPos")},
         QStringLiteral("pPos"),
         Desc::number(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events.join(QStringLiteral(", ")).toStdString());
        test::ScriptedAppleEventTransport player(&clock);
        scriptPlayer(player, c.player);
        NativePlayerAutomation automation(player, clock);
        test::await(automation.command(c.command, c.player, c.position));
        // A command runs the same permission probe as a snapshot, so the state read comes before
        // the events of the case.
        EXPECT_EQ(player.sentSummaries(), QStringList{QStringLiteral("core/getd pPlS")} + c.events);
        for (const auto& sent : player.sent()) {
            EXPECT_DOUBLE_EQ(sent.timeout, 0.5);
            EXPECT_EQ(sent.options, 0x20013);
        }
        const auto last = player.sent().back().event;
        if (c.setValue) {
            // Checks the value twice: as the data parameter of the sent event, and as the
            // property's value in the transport afterwards.
            EXPECT_EQ(last.parameter(fourCharCode("data")), c.setValue);
            EXPECT_EQ(player.propertyValue(bundleOf(c.player), c.setPath), c.setValue);
        } else {
            EXPECT_TRUE(last.parameters.empty());
        }
    }
}

// Follows Music's repeat through off, all, one and back to off. Each round reads what the previous
// round wrote, so the cycle runs through the scripted property and not through state kept in the
// automation.
TEST_F(NativePlayerAutomationTest, MusicRepeatCyclesOffAllOne)
{
    scriptPlayer(transport, Player::music);
    transport.setProperty(music, QStringLiteral("pRpt"), Desc::enumeration(fourCharCode("kRpO")));
    // Granting permission directly keeps the probe out of the way, leaving the commands with just
    // their read and write.
    NativePlayerAutomation automation(transport, clock, {}, [](const QString&, bool) { return 0; });
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        test::await(automation.command(Command::advanceRepeat, Player::music, std::nullopt));
        seen << fourCharText(transport.propertyValue(music, QStringLiteral("pRpt"))->enumCodeValue().value_or(0));
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("kAll"), QStringLiteral("kRp1"), QStringLiteral("kRpO")}));
    // An unknown value restarts the cycle at off.
    transport.setProperty(music, QStringLiteral("pRpt"), Desc::enumeration(fourCharCode("xxxx")));
    // Moving an unrecognised value to off, rather than guessing a successor, puts the player into
    // a known state from which the next advance gives kAll.
    test::await(automation.command(Command::advanceRepeat, Player::music, std::nullopt));
    EXPECT_EQ(transport.propertyValue(music, QStringLiteral("pRpt")), Desc::enumeration(fourCharCode("kRpO")));
}

// Takes a command through its points of failure in turn: the argument check, the read before a
// write, the event itself and the permission check.
TEST_F(NativePlayerAutomationTest, CommandFailures)
{
    scriptPlayer(transport, Player::spotify);
    NativePlayerAutomation automation(transport, clock, {}, [](const QString&, bool) { return 0; });
    // A missing, negative, infinite or NaN position is rejected. NaN needs a test of its own in
    // the implementation, since a comparison such as "less than zero" is false for it.
    for (const std::optional<double> position :
         {std::optional<double>(), std::optional<double>(-1),
          std::optional<double>(std::numeric_limits<double>::infinity()), std::optional<double>(std::nan(""))}) {
        const auto failure = failureOf(automation.command(Command::seek, Player::spotify, position));
        EXPECT_EQ(messageOf(failure), QStringLiteral("Invalid seek position."));
        EXPECT_EQ(automationCodeOf(failure), 1);
    }
    // The position is validated before a set event goes out, so a bad value can't reach the
    // player.
    EXPECT_TRUE(transport.sent().empty());

    transport.setProperty(spotify, QStringLiteral("pShu"), Answer{.errorNumber = -1728});
    EXPECT_EQ(messageOf(failureOf(automation.command(Command::advanceShuffle, Player::spotify, std::nullopt))),
              PlatformWording::playerRequestFailed().arg(-1728));
    // When the current shuffle value can't be read there is nothing to invert, so the command
    // stops after the read and writes nothing.
    EXPECT_EQ(transport.sentSummaries(), QStringList{QStringLiteral("core/getd pShu")});

    transport.setEventAnswer(spotify, QStringLiteral("spfy/Next"), Answer{.systemError = -1712});
    EXPECT_EQ(messageOf(failureOf(automation.command(Command::next, Player::spotify, std::nullopt))),
              PlatformWording::eventSystemFailed(-1712));

    // A second automation on the same transport, differing in its refused permission. The refusal
    // must end the command before its event, which the emptied record then shows.
    NativePlayerAutomation refused(transport, clock, {}, [](const QString&, bool) { return -1743; });
    transport.clearSent();
    EXPECT_EQ(messageOf(failureOf(refused.command(Command::next, Player::spotify, std::nullopt))),
              PlatformWording::permissionRefused().arg(QStringLiteral("Spotify")).arg(-1743));
    EXPECT_TRUE(transport.sent().empty());
}

// Artwork is read by position in the current track, not by identifier, so the track can change
// around the read. The identifier is therefore compared before and after it, and bytes are
// returned when both match the requested one.
TEST_F(NativePlayerAutomationTest, MusicArtworkChecksTheTrackBeforeAndAfter)
{
    scriptPlayer(transport, Player::music);
    // The length is given explicitly so that the array holds the eight bytes of the literal,
    // whatever they are. The type code travels with the data, but the result is the plain bytes.
    transport.setProperty(music, QStringLiteral("pTrk/cArt1/pRaw"),
                          Desc::data(QByteArray("\x89PNG art", 8), fourCharCode("PNGf")));
    NativePlayerAutomation automation(transport, clock);

    EXPECT_EQ(test::await(automation.musicArtwork(QStringLiteral("TRACK-1"))), QByteArray("\x89PNG art", 8));
    EXPECT_EQ(transport.sentSummaries(),
              (QStringList{QStringLiteral("core/getd pPlS"), QStringLiteral("core/getd pTrk/pPIS"),
                           QStringLiteral("core/getd pTrk/cArt1/pRaw"), QStringLiteral("core/getd pTrk/pPIS")}));

    transport.clearSent();
    // An empty identifier can't be matched with a track, so the call ends after the permission
    // probe without reading one.
    EXPECT_EQ(test::await(automation.musicArtwork(QStringLiteral(""))), std::nullopt);
    EXPECT_EQ(transport.sentSummaries(), QStringList{QStringLiteral("core/getd pPlS")});

    transport.clearSent();
    // A different current track ends the call at the first comparison, which spares a possibly
    // large image transfer.
    EXPECT_EQ(test::await(automation.musicArtwork(QStringLiteral("OTHER"))), std::nullopt);
    EXPECT_EQ(transport.sentSummaries(),
              (QStringList{QStringLiteral("core/getd pPlS"), QStringLiteral("core/getd pTrk/pPIS")}));

    // No artwork: the reply has no direct object.
    transport.setProperty(music, QStringLiteral("pTrk/cArt1/pRaw"), Answer{});
    // Having no artwork is an ordinary outcome and gives an empty optional, not an exception.
    EXPECT_EQ(test::await(automation.musicArtwork(QStringLiteral("TRACK-1"))), std::nullopt);

    // Failing to read the identifier is different from a mismatch: the error reaches the caller,
    // because nothing is known about the current track.
    transport.setProperty(music, QStringLiteral("pTrk/pPIS"), Answer{.systemError = -1712});
    EXPECT_EQ(messageOf(failureOf(automation.musicArtwork(QStringLiteral("TRACK-1")))),
              PlatformWording::eventSystemFailed(-1712));
}

// Tests the size limit and the second identifier check with an injected artwork read, which can
// return data of a chosen size and change the track at the critical moment.
TEST_F(NativePlayerAutomationTest, MusicArtworkLimitAndTrackChange)
{
    scriptPlayer(transport, Player::music);
    struct Case {
        qsizetype size;
        bool changesTrack;
        bool delivered;
    };
    // The limit of 20 MiB is inclusive: 20971520 bytes are delivered and 20971521 are not. The
    // third row is well under the limit, so its rejection comes from the track change alone.
    const Case cases[] = {
        {20 * 1024 * 1024, false, true},
        {20 * 1024 * 1024 + 1, false, false},
        {1024, true, false},
    };
    for (const Case& c : cases) {
        // Restores the identifier for each row, so a change made by one row can't affect another.
        transport.setProperty(music, QStringLiteral("pTrk/pPIS"), Desc::text(QStringLiteral("TRACK-1")));
        int artworkReads = 0;
        // The fifth argument replaces the artwork read, while the empty fourth keeps the default
        // permission probe. The identifier reads still go through the transport.
        NativePlayerAutomation automation(transport, clock, {}, {}, [&](const QString& bundle) {
            ++artworkReads;
            EXPECT_EQ(bundle, music);
            // Runs after the first identifier check has passed and before the second, so it
            // reproduces a song ending during the transfer.
            if (c.changesTrack) {
                transport.setProperty(music, QStringLiteral("pTrk/pPIS"), Desc::text(QStringLiteral("TRACK-2")));
            }
            return std::optional<QByteArray>(QByteArray(c.size, 'x'));
        });
        const auto art = test::await(automation.musicArtwork(QStringLiteral("TRACK-1")));
        EXPECT_EQ(art.has_value(), c.delivered) << c.size;
        if (art) {
            EXPECT_EQ(art->size(), c.size);
        }
        // Shows that the first check passed and that neither an oversized image nor a changed
        // track causes another read.
        EXPECT_EQ(artworkReads, 1);
    }
}
