/*
 * Checks how a player's state is read: over Apple Events first, through AppleScript when the
 * permission probe times out, and as an error for other failures. The fixture wires
 * DirectPlayerSnapshot to scripted doubles, so a test changes an answer, reads, and looks at the
 * snapshot and at the scripts that were run. Table tests on the bridges skip that route and check
 * how list items become snapshot fields. The last tests hold lookups and scripts behind futures to
 * show that the main event loop keeps turning.
 */
#include "playback/DirectPlayerSnapshot.h"
#include "core/PlatformWording.h"
#include "playback/AppleMusicBridge.h"
#include "playback/AutomationError.h"
#include "playback/SpotifyBridge.h"
#include "support/EventLoop.h"
#include "support/FixedWorkspace.h"
#include "support/ManualClock.h"
#include "support/ScriptedAppleEventTransport.h"
#include "support/ScriptedScriptRunner.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <future>

using namespace vt;
using Player = NativePlayerAutomation::Player;
using Answer = test::ScriptedAppleEventTransport::Answer;
using Desc = AppleEventDescriptor;
using vt::test::failureOf;

namespace {

const QString music = QStringLiteral("com.apple.Music");
const QString spotify = QStringLiteral("com.spotify.client");

// The runner's recorded script is compared with this text as a whole, so indentation and line
// breaks count. The text and number values are each read in their own try block after a default is
// set, so a track without a composer still gives all twelve items.
const QString musicSource = QStringLiteral(R"(with timeout of 2 seconds
tell application "Music"
    if player state is stopped then return {}
    set currentItem to current track
    set itemID to ""
    set itemTitle to ""
    set itemArtist to ""
    set itemAlbum to ""
    set itemLyrics to ""
    set itemComposer to ""
    set itemDuration to 0
    set itemPosition to 0
    try
        set itemID to persistent ID of currentItem as text
    end try
    try
        set itemTitle to name of currentItem as text
    end try
    try
        set itemArtist to artist of currentItem as text
    end try
    try
        set itemAlbum to album of currentItem as text
    end try
    try
        set itemDuration to duration of currentItem as real
    end try
    try
        set itemPosition to player position as real
    end try
    try
        set itemLyrics to lyrics of currentItem as text
    end try
    try
        set itemComposer to composer of currentItem as text
    end try
    set playingNow to player state is playing
    set shuffleNow to shuffle enabled
    set repeatNow to song repeat is not off
    set repeatOneNow to song repeat is one
    return {itemID, itemTitle, itemArtist, itemAlbum, itemDuration, itemPosition, playingNow, itemLyrics, itemComposer, shuffleNow, repeatNow, repeatOneNow}
end tell
end timeout)");

// There are no try blocks here, so one property that can't be read fails the whole script. From
// the eighth item on the order differs from Music's: artwork, shuffle, repeat.
const QString spotifySource = QStringLiteral(R"(with timeout of 2 seconds
tell application "Spotify"
    if player state is stopped then return {}
    set currentItem to current track
    set itemID to id of currentItem as text
    set itemTitle to name of currentItem as text
    set itemArtist to artist of currentItem as text
    set itemAlbum to album of currentItem as text
    set itemDuration to duration of currentItem as real
    set itemPosition to player position as real
    set itemArtwork to artwork url of currentItem as text
    set playingNow to player state is playing
    set shuffleNow to shuffling
    set repeatNow to repeating
    return {itemID, itemTitle, itemArtist, itemAlbum, itemDuration, itemPosition, playingNow, itemArtwork, shuffleNow, repeatNow}
end tell
end timeout)");

// The tables replace items by their place, counted from one: 1 identifier, 2 title, 3 artist, 4
// album, 5 duration in seconds, 6 position, 7 playing, 8 lyrics, 9 composer, 10 shuffle, 11
// repeat, 12 repeat one.
std::vector<Desc> musicItems()
{
    return {Desc::text(QStringLiteral("8C1F00AA")),
            Desc::text(QStringLiteral("Halo")),
            Desc::text(QStringLiteral("Beyoncé")),
            Desc::text(QStringLiteral("Sasha Fierce")),
            Desc::number(261.5),
            Desc::number(30.25),
            Desc::boolean(true),
            Desc::text(QStringLiteral("Remember")),
            Desc::text(QStringLiteral("Tedder")),
            Desc::boolean(true),
            Desc::boolean(true),
            Desc::boolean(false)};
}

// The duration is in milliseconds, so 261500 has to come out as 261.5, while the position is
// already in seconds. Shuffle is true while playing and repeat are false, so a swap with either
// shows up.
std::vector<Desc> spotifyItems()
{
    return {Desc::text(QStringLiteral("4JehYebiI9JE8sR8MisGVb")),
            Desc::text(QStringLiteral("Halo")),
            Desc::text(QStringLiteral("Beyoncé")),
            Desc::text(QStringLiteral("Sasha Fierce")),
            Desc::number(261500),
            Desc::number(30.25),
            Desc::boolean(false),
            Desc::text(QStringLiteral("https://i.scdn.co/image/ab67")),
            Desc::boolean(true),
            Desc::boolean(false)};
}

// Returns a changed copy of a reply, with index counted from one. Given an item, it replaces that
// place: index 5 writes items[4]. Without one it cuts the list before that place: index 12 on
// twelve items leaves 11. The index must lie between 1 and the list's size, since the write is
// unchecked and a cut at 14 would grow twelve items to 13.
std::vector<Desc> with(std::vector<Desc> items, int index, std::optional<Desc> item)
{
    if (item) {
        items[std::size_t(index - 1)] = *item;
    } else {
        items.resize(std::size_t(index - 1));
    }
    return items;
}

// Gives back the message of the UserError that a synchronous read throws. A read that returns
// normally yields a marker that matches no expected message, so the comparison fails. Other
// exception types pass through to the test framework.
template <class F>
QString failureMessage(F read)
{
    try {
        read();
    } catch (const UserError& error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

// Both players start out running and answering. The direct route reports the title "Direct title"
// and the script route "Halo", so the title alone tells which one was taken.
class DirectPlayerSnapshotTest : public ::testing::Test {
protected:
    DirectPlayerSnapshotTest()
    {
        for (const QString& bundle : {music, spotify}) {
            transport.addApplication(bundle);
            transport.setProperty(bundle, QStringLiteral("pPlS"), Desc::enumeration(fourCharCode("kPSP")));
            transport.setProperty(bundle, QStringLiteral("pTrk/pnam"), Desc::text(QStringLiteral("Direct title")));
            transport.setProperty(bundle, QStringLiteral("pTrk/pPIS"), Desc::text(QStringLiteral("DIRECT")));
            transport.setProperty(bundle, QStringLiteral("pTrk/ID  "), Desc::text(QStringLiteral("DIRECT")));
            transport.setProperty(bundle, QStringLiteral("pTrk/pArt"), Desc::text(QStringLiteral("Artist")));
            transport.setProperty(bundle, QStringLiteral("pTrk/pAlb"), Desc::text(QStringLiteral("Album")));
            transport.setProperty(bundle, QStringLiteral("pTrk/pDur"), Desc::number(200));
            transport.setProperty(bundle, QStringLiteral("pPos"), Desc::number(1));
        }
        runner.setOutcome(test::ScriptedScriptRunner::returning(Desc::list(musicItems())));
    }

    // The permission probe times out: the -1712 message that sends the read to AppleScript.
    void silence(const QString& bundle)
    {
        // Only the delay differs from the constructor's answer, so it is lateness and not an odd
        // value that causes the fallback. It covers one bundle and lasts until the property is set
        // again.
        transport.setProperty(bundle, QStringLiteral("pPlS"),
                              Answer{.value = Desc::enumeration(fourCharCode("kPSP")), .delay = 0.75});
    }

    // Members are built from top to bottom: the transport needs the clock, the automation needs
    // both, and direct needs workspace, automation and runner. Moving one above something it is
    // built from would hand over an unbuilt object.
    test::ManualClock clock{1000};
    test::ScriptedAppleEventTransport transport{&clock};
    test::FixedWorkspace workspace{{music, spotify}};
    test::ScriptedScriptRunner runner;
    NativePlayerAutomation automation{transport, clock};
    DirectPlayerSnapshot direct{workspace, automation, runner};
};

} // namespace

// The running lookup has to end the read before either route begins, so the test expects code
// -600, one lookup for each read, and no event or script sent.
TEST_F(DirectPlayerSnapshotTest, APlayerThatIsNotRunningIsNeverAsked)
{
    workspace.setRunning({});
    for (const auto& [player, message] : {std::pair{Player::music, QStringLiteral("Music is not running.")},
                                          std::pair{Player::spotify, QStringLiteral("Spotify is not running.")}}) {
        const auto failure = failureOf(direct.read(player));
        try {
            std::rethrow_exception(failure);
        } catch (const AutomationError& error) {
            EXPECT_EQ(error.message(), message);
            EXPECT_EQ(error.code(), -600);
            EXPECT_EQ(error.domain(), QStringLiteral("Versetide.Automation"));
        } catch (...) {
            ADD_FAILURE() << "not an AutomationError";
        }
    }
    EXPECT_EQ(workspace.lookups(), (QStringList{music, spotify}));
    EXPECT_TRUE(transport.sent().empty());
    EXPECT_TRUE(runner.sources().isEmpty());
}

TEST_F(DirectPlayerSnapshotTest, AnsweringPlayerIsReadOverAppleEvents)
{
    const MusicSnapshot report = test::await(direct.read(Player::music));
    EXPECT_EQ(report.title, QStringLiteral("Direct title"));
    EXPECT_EQ(report.source, PlaybackSource::appleMusic);
    EXPECT_TRUE(runner.sources().isEmpty());
}

TEST_F(DirectPlayerSnapshotTest, TimedOutPermissionProbeFallsBackToAppleScript)
{
    silence(music);
    const MusicSnapshot report = test::await(direct.read(Player::music));
    EXPECT_EQ(report.title, QStringLiteral("Halo"));
    EXPECT_EQ(report.trackID, QStringLiteral("8C1F00AA"));
    EXPECT_EQ(runner.sources(), QStringList{musicSource});

    // Answers are kept by bundle, so Spotify has to be silenced separately, and the runner needs a
    // list in Spotify's order in place of the fixture's Music list.
    silence(spotify);
    runner.setOutcome(test::ScriptedScriptRunner::returning(Desc::list(spotifyItems())));
    const MusicSnapshot spotifyReport = test::await(direct.read(Player::spotify));
    EXPECT_EQ(spotifyReport.trackID, QStringLiteral("4JehYebiI9JE8sR8MisGVb"));
    EXPECT_EQ(runner.sources().last(), spotifySource);

    // The fallback's own failure is the result.
    runner.setOutcome(
        test::ScriptedScriptRunner::failing(Desc::text(QStringLiteral("Spotify got an error: AppleEvent timed out."))));
    // Spotify is still silenced, so this read falls back too, and the script's error text replaces
    // the probe's timeout.
    EXPECT_EQ(errorDescription(failureOf(direct.read(Player::spotify))),
              QStringLiteral("Spotify got an error: AppleEvent timed out."));
}

// Each case starts from a player that answers everything and spoils one path, to separate the
// probe's timeout from failures that must be reported as they are.
TEST_F(DirectPlayerSnapshotTest, OtherFailuresPassOnWithoutAppleScript)
{
    struct Case {
        const char* path;
        Answer answer;
        const char* message;
    };
    // These arrays own the bytes that the message pointers in the table refer to, so they have to
    // live until the loop ends. Converting inside the table would leave the pointers dangling.
    const QByteArray refused = PlatformWording::permissionRefused().arg(QStringLiteral("Music")).arg(-1743).toUtf8();
    const QByteArray unavailable = PlatformWording::playerConnectionUnavailable(QStringLiteral("Music"), -600).toUtf8();
    const QByteArray timedOut = PlatformWording::eventSystemFailed(-1712).toUtf8();
    const Case cases[] = {
        {"pPlS", {.errorNumber = -1743}, refused.constData()},
        {"pPlS", {.systemError = -600}, unavailable.constData()},
        // A read that times out after the probe is not the probe's timeout message.
        {"pTrk/pArt", {.value = Desc::text(QStringLiteral("x")), .delay = 0.75}, timedOut.constData()},
        {"pTrk/pnam", {.value = Desc::text(QStringLiteral(""))}, "Music has no current track."},
    };
    for (const Case& c : cases) {
        // A fresh transport for each case keeps one spoiled answer out of the next case.
        test::ScriptedAppleEventTransport player(&clock);
        player.addApplication(music);
        for (const QString& path : {QStringLiteral("pPlS"), QStringLiteral("pTrk/pnam"), QStringLiteral("pTrk/pPIS"),
                                    QStringLiteral("pTrk/pArt"), QStringLiteral("pTrk/pAlb"),
                                    QStringLiteral("pTrk/pDur"), QStringLiteral("pPos")}) {
            // The result is dereferenced unchecked, so a path added to this list has to be set in
            // the fixture constructor too.
            player.setProperty(music, path, *transport.propertyValue(music, path));
        }
        // This has to follow the copying, which would otherwise put the good answer back.
        player.setProperty(music, QString::fromUtf8(c.path), c.answer);
        NativePlayerAutomation other(player, clock);
        DirectPlayerSnapshot read(workspace, other, runner);
        EXPECT_EQ(errorDescription(failureOf(read.read(Player::music))), QString::fromUtf8(c.message));
    }
    // The runner is shared by all cases, so one check covers them: none fell back, not even the
    // one whose artist came late.
    EXPECT_TRUE(runner.sources().isEmpty());
}

// Calls the bridge directly, without the probe. Each case changes at most one place of the full
// reply, so a failing check points to one item.
TEST_F(DirectPlayerSnapshotTest, MusicListMapping)
{
    struct Case {
        const char* name;
        std::vector<Desc> items;
        std::function<void(const MusicSnapshot&)> check;
    };
    // Empty text and a value without text are treated differently: an empty artist stays empty,
    // while a list in its place gives "Unknown artist". An empty identifier falls back to the
    // title, and a duration sent as the text 12.5 is still read as a number.
    const std::vector<Case> cases = {
        {"full", musicItems(),
         [](const MusicSnapshot& r) {
             EXPECT_EQ(r.source, PlaybackSource::appleMusic);
             EXPECT_EQ(r.trackID, QStringLiteral("8C1F00AA"));
             EXPECT_EQ(r.title, QStringLiteral("Halo"));
             EXPECT_EQ(r.artist, QStringLiteral("Beyoncé"));
             EXPECT_EQ(r.album, QStringLiteral("Sasha Fierce"));
             EXPECT_DOUBLE_EQ(r.duration, 261.5);
             EXPECT_DOUBLE_EQ(r.position, 30.25);
             EXPECT_TRUE(r.isPlaying);
             EXPECT_EQ(r.staticLyrics, QStringLiteral("Remember"));
             EXPECT_EQ(r.composerCredits, QStringLiteral("Tedder"));
             EXPECT_TRUE(r.shuffleEnabled);
             EXPECT_TRUE(r.repeatEnabled);
             EXPECT_FALSE(r.repeatOne);
             EXPECT_TRUE(r.supportsShuffle);
             EXPECT_TRUE(r.supportsRepeat);
             // The Music list has no item for these two fields, so they stay unset.
             EXPECT_FALSE(r.artworkURL);
             EXPECT_FALSE(r.sourceBundleIdentifier);
         }},
        {"eleven items", with(musicItems(), 12, std::nullopt),
         [](const MusicSnapshot& r) {
             // Eleven items are still accepted: the missing repeat-one flag reads as false, and
             // place 11 keeps its value.
             EXPECT_FALSE(r.repeatOne);
             EXPECT_TRUE(r.repeatEnabled);
         }},
        {"repeat one", with(musicItems(), 12, Desc::boolean(true)),
         [](const MusicSnapshot& r) { EXPECT_TRUE(r.repeatOne); }},
        {"empty identifier", with(musicItems(), 1, Desc::text(QStringLiteral(""))),
         [](const MusicSnapshot& r) { EXPECT_EQ(r.trackID, QStringLiteral("Halo")); }},
        {"empty artist stays empty", with(musicItems(), 3, Desc::text(QStringLiteral(""))),
         [](const MusicSnapshot& r) { EXPECT_EQ(r.artist, QStringLiteral("")); }},
        {"artist without text", with(musicItems(), 3, Desc::list({})),
         [](const MusicSnapshot& r) { EXPECT_EQ(r.artist, QStringLiteral("Unknown artist")); }},
        {"composer without text", with(musicItems(), 9, Desc::list({})),
         [](const MusicSnapshot& r) { EXPECT_FALSE(r.composerCredits); }},
        {"number as text", with(musicItems(), 5, Desc::text(QStringLiteral("12.5"))),
         [](const MusicSnapshot& r) { EXPECT_DOUBLE_EQ(r.duration, 12.5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runner.setOutcome(test::ScriptedScriptRunner::returning(Desc::list(c.items)));
        c.check(AppleMusicBridge::readSnapshot(workspace, runner));
    }
}

TEST_F(DirectPlayerSnapshotTest, SpotifyListMapping)
{
    struct Case {
        const char* name;
        std::vector<Desc> items;
        std::function<void(const MusicSnapshot&)> check;
    };
    // Large durations are divided by 1000, so 36001 becomes 36.001, while 180 is taken as seconds
    // already. An identifier without text becomes "spotify:" plus the title, but an empty one is
    // kept, unlike Music, where the title steps in.
    const std::vector<Case> cases = {
        {"full", spotifyItems(),
         [](const MusicSnapshot& r) {
             EXPECT_EQ(r.source, PlaybackSource::spotify);
             EXPECT_EQ(r.trackID, QStringLiteral("4JehYebiI9JE8sR8MisGVb"));
             EXPECT_EQ(r.artist, QStringLiteral("Beyoncé"));
             EXPECT_DOUBLE_EQ(r.duration, 261.5);
             EXPECT_DOUBLE_EQ(r.position, 30.25);
             EXPECT_FALSE(r.isPlaying);
             EXPECT_EQ(r.artworkURL, QUrl(QStringLiteral("https://i.scdn.co/image/ab67")));
             EXPECT_TRUE(r.shuffleEnabled);
             EXPECT_FALSE(r.repeatEnabled);
             // Spotify's list has no place for repeat one, lyrics or composer, so they end up as
             // false, empty text and unset.
             EXPECT_FALSE(r.repeatOne);
             EXPECT_EQ(r.staticLyrics, QStringLiteral(""));
             EXPECT_FALSE(r.composerCredits);
             EXPECT_TRUE(r.supportsShuffle);
             EXPECT_TRUE(r.supportsRepeat);
         }},
        {"36001 is milliseconds", with(spotifyItems(), 5, Desc::number(36001)),
         [](const MusicSnapshot& r) { EXPECT_DOUBLE_EQ(r.duration, 36.001); }},
        {"180 stays", with(spotifyItems(), 5, Desc::number(180)),
         [](const MusicSnapshot& r) { EXPECT_DOUBLE_EQ(r.duration, 180); }},
        {"identifier without text", with(spotifyItems(), 1, Desc::list({})),
         [](const MusicSnapshot& r) { EXPECT_EQ(r.trackID, QStringLiteral("spotify:Halo")); }},
        {"empty identifier is kept", with(spotifyItems(), 1, Desc::text(QStringLiteral(""))),
         [](const MusicSnapshot& r) { EXPECT_EQ(r.trackID, QStringLiteral("")); }},
        {"artwork no URL", with(spotifyItems(), 8, Desc::text(QStringLiteral(""))),
         [](const MusicSnapshot& r) { EXPECT_FALSE(r.artworkURL); }},
        {"artist without text", with(spotifyItems(), 3, Desc::list({})),
         [](const MusicSnapshot& r) { EXPECT_EQ(r.artist, QStringLiteral("Unknown artist")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runner.setOutcome(test::ScriptedScriptRunner::returning(Desc::list(c.items)));
        c.check(SpotifyBridge::readSnapshot(workspace, runner));
    }
}

// Feeds the same outcome to both bridges. A failed script's own text is passed on; a missing
// message, or one that isn't text, such as the number -1712, gives the bridge's general wording. A
// list without a usable title counts as no current track.
TEST_F(DirectPlayerSnapshotTest, BridgeFailures)
{
    struct Case {
        const char* name;
        ScriptRunner::Outcome outcome;
        const char* musicMessage;
        const char* spotifyMessage;
    };
    // An Outcome with nothing set plays the script that doesn't compile. Nine items are too few
    // for either bridge. The empty-title case can use Music's list for both, since the title is
    // second in both orders.
    const std::vector<Case> cases = {
        {"does not compile", ScriptRunner::Outcome{}, "Could not create Apple Music script",
         "Could not create Spotify script"},
        {"error message",
         test::ScriptedScriptRunner::failing(Desc::text(QStringLiteral("Music got an error: timed out."))),
         "Music got an error: timed out.", "Music got an error: timed out."},
        {"no message", test::ScriptedScriptRunner::failing(std::nullopt), "Apple Music automation failed",
         "Spotify automation failed"},
        {"message not text", test::ScriptedScriptRunner::failing(Desc::int32(-1712)), "Apple Music automation failed",
         "Spotify automation failed"},
        {"stopped", test::ScriptedScriptRunner::returning(Desc::list({})), "Apple Music has no current track",
         "Spotify has no current track"},
        {"too short", test::ScriptedScriptRunner::returning(Desc::list(with(spotifyItems(), 10, std::nullopt))),
         "Apple Music has no current track", "Spotify has no current track"},
        {"empty title",
         test::ScriptedScriptRunner::returning(Desc::list(with(musicItems(), 2, Desc::text(QStringLiteral(""))))),
         "Apple Music has no current track", "Spotify has no current track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runner.setOutcome(c.outcome);
        EXPECT_EQ(failureMessage([&] { AppleMusicBridge::readSnapshot(workspace, runner); }),
                  QString::fromUtf8(c.musicMessage));
        EXPECT_EQ(failureMessage([&] { SpotifyBridge::readSnapshot(workspace, runner); }),
                  QString::fromUtf8(c.spotifyMessage));
    }
    // The runner still holds the empty-title outcome, so the different message shows that the
    // running check wins over the script's result.
    workspace.setRunning({});
    EXPECT_EQ(failureMessage([&] { AppleMusicBridge::readSnapshot(workspace, runner); }),
              QStringLiteral("Apple Music is not running"));
    EXPECT_EQ(failureMessage([&] { SpotifyBridge::readSnapshot(workspace, runner); }),
              QStringLiteral("Spotify is not running"));
}

// Closes a gate on the lookup and then on the script, and expects timers to fire during both. If
// either wait ran on the main thread the test would hang, because the code that opens the gate
// could not run.
TEST_F(DirectPlayerSnapshotTest, SlowLookupAndScriptLeaveTheMainThreadFree)
{
    silence(music);
    std::promise<void> releaseLookup;
    // The hooks hold copies of the shared futures, because workspace and runner are fixture
    // members and outlive these locals.
    std::shared_future<void> lookupGate = releaseLookup.get_future().share();
    std::promise<void> releaseScript;
    std::shared_future<void> scriptGate = releaseScript.get_future().share();
    workspace.setOnLookup([lookupGate] { lookupGate.wait(); });
    runner.setOnRun([scriptGate] { scriptGate.wait(); });

    std::optional<MusicSnapshot> report;
    bool done = false;
    // The lambda captures nothing: parameters are kept in the coroutine frame, while captures
    // would live in the closure object. What the reference and pointers refer to still has to
    // outlast the coroutine.
    auto reader = [](DirectPlayerSnapshot& direct, std::optional<MusicSnapshot>* out,
                     bool* finished) -> QCoro::Task<void> {
        *out = co_await direct.read(Player::music);
        *finished = true;
    };
    auto running = reader(direct, &report, &done);

    // The main thread keeps turning while the player lookup blocks, and releases it.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Comparing for equality opens the gate once, as a second set_value would throw. A plain
        // int is enough for ticks because the timer fires on this thread.
        if (++ticks == 3) {
            releaseLookup.set_value();
        }
    });
    ticker.start(1);
    // The source shows up while the script gate is still closed, so this relies on the runner
    // recording it before it waits.
    EXPECT_TRUE(test::pumpUntil([&] { return runner.sources().size() == 1; }));
    EXPECT_FALSE(done);
    // Now the script blocks; the loop still turns.
    const int ticksBefore = ticks;
    // Asks for at least three more ticks: from 5, the count has to reach 8.
    EXPECT_TRUE(test::pumpUntil([&] { return ticks > ticksBefore + 2; }));
    EXPECT_FALSE(done);
    releaseScript.set_value();
    EXPECT_TRUE(test::pumpUntil([&] { return done; }));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->title, QStringLiteral("Halo"));
}

namespace {

// The platform's own workspace, held back until the test lets the lookup go.
class GatedWorkspace final : public Workspace {
public:
    GatedWorkspace(Workspace& inner, std::shared_future<void> gate) : m_inner(inner), m_gate(std::move(gate)) {}

    // Blocks the calling thread until the gate opens, then gives the inner workspace's answer. An
    // open gate stays open, so later calls don't wait. The inner workspace is held by reference
    // and has to outlive this object.
    bool isRunning(const QString& bundleIdentifier) const override
    {
        m_gate.wait();
        return m_inner.isRunning(bundleIdentifier);
    }
    std::vector<RunningProcess> runningProcesses() const override { return m_inner.runningProcesses(); }

private:
    Workspace& m_inner;
    std::shared_future<void> m_gate;
};

// Returns to the caller at the first suspension, so the caller has to turn the loop until finished
// is true. Text and status are written before that, but only for an AutomationError: success
// leaves them as they were, and another exception leaves finished unset. The targets have to
// outlive the coroutine.
QCoro::Task<void> readMusic(DirectPlayerSnapshot& direct, bool* finished, QString* text, int* status)
{
    try {
        co_await direct.read(Player::music);
    } catch (const AutomationError& error) {
        *text = error.message();
        *status = error.code();
    }
    *finished = true;
}

} // namespace

// Uses the system's own workspace and runner, so it depends on Music not running on the machine.
// Only the running lookup is held back.
TEST(DirectPlayerSnapshotOnLinux, MusicIsNotRunning)
{
    std::promise<void> release;
    GatedWorkspace workspace(Workspace::system(), release.get_future().share());
    DirectPlayerSnapshot direct(workspace, NativePlayerAutomation::shared(), ScriptRunner::system());
    bool done = false;
    QString message;
    int code = 0;
    auto running = readMusic(direct, &done, &message, &code);
    // The lookup waits off the main thread, so the call has returned and the loop turns.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);
    EXPECT_TRUE(test::pumpUntil([&] { return ticks >= 3; }));
    EXPECT_FALSE(done);
    release.set_value();
    EXPECT_TRUE(test::pumpUntil([&] { return done; }));
    EXPECT_EQ(message, QStringLiteral("Music is not running."));
    EXPECT_EQ(code, -600);

    // The shared reader answers the same.
    done = false;
    message.clear();
    auto shared = readMusic(DirectPlayerSnapshot::shared(), &done, &message, &code);
    EXPECT_TRUE(test::pumpUntil([&] { return done; }));
    EXPECT_EQ(message, QStringLiteral("Music is not running."));
}
