/*
 * Tests the two routes by which SystemMediaBridge obtains a snapshot. The native route takes the
 * item of a NowPlayingSession and ages it by the clock; when the session has no item, a helper
 * process is run and its JSON reply decoded. Both routes follow the same rules for position,
 * identifiers and missing values, and a helper reply is kept for a second and advanced in between.
 * A fixed session, a manual clock and counting scripts make ages and run counts exact, while the
 * last test reads a real mpv.
 */
#include "playback/SystemMediaBridge.h"

#include "platform/MprisNowPlayingSession.h"

#include "support/EventLoop.h"
#include "support/FakeExecutable.h"
#include "support/FakeMprisPlayer.h"
#include "support/ManualClock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <mutex>

using namespace vt;
using vt::test::FakeExecutable;

namespace {

// A session that hands out one fixed item, for the rules of the native read.
class FixedSession final : public NowPlayingSession {
public:
    // Tests set this directly, without the lock, so it may change only while no read is under way.
    // Left empty, it sends the bridge to its helper.
    std::optional<NowPlayingItem> item;
    int reads = 0;

    std::optional<NowPlayingItem> nowPlayingItem() override
    {
        // Covers both the count and the copy of the item, so reads from different threads cannot
        // overlap.
        std::lock_guard lock(m_mutex);
        ++reads;
        return item;
    }
    std::vector<NowPlayingPlayer> players() override { return {}; }
    bool sendCommand(NowPlayingCommand, std::optional<double>) override { return false; }
    QCoro::Task<std::optional<QByteArray>> requestArtwork(CancelToken) override { co_return std::nullopt; }

private:
    std::mutex m_mutex;
};

// The base item: playing at 30 of 180 seconds, with no content identifier and no shuffle or repeat
// mode, so that each case states only what differs.
NowPlayingItem item(const QString& title = QStringLiteral("Song"))
{
    NowPlayingItem made;
    made.info.title = title;
    made.info.artist = QStringLiteral("Artist");
    made.info.album = QStringLiteral("Album");
    made.info.duration = 180;
    made.info.elapsedTime = 30;
    made.info.playbackRate = 1;
    made.player.displayName = QStringLiteral("Browser");
    made.player.bundleIdentifier = QStringLiteral("org.example.browser");
    return made;
}

// A helper that counts its runs next to itself and prints `json`.
QString countingHelper(FakeExecutable& fakes, const QByteArray& json)
{
    // The script below prints the payload.out file in its own folder, so this recording has to be
    // written through the same FakeExecutable.
    fakes.writeRecording(QStringLiteral("payload"), json);
    // The run is noted before the arguments are checked. A call without the expected first three
    // arguments therefore still counts as a run, but exits with 9 and prints nothing.
    return fakes.write(
        QStringLiteral("osascript"),
        "echo run >> \"$0.runs\"\n[ \"$1\" = -l ] && [ \"$2\" = JavaScript ] && [ \"$3\" = -e ] || exit 9\n"
        "cat \"$(dirname \"$0\")/payload.out\"");
}

int runsOf(const QString& helper)
{
    QFile file(helper + QStringLiteral(".runs"));
    // Each run appends one line, so line breaks are runs; a helper that never ran has no file and
    // counts as 0.
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

} // namespace

TEST(SystemMediaBridgeTest, buildsNativeReportsByTheNowPlayingRules)
{
    // A case edits a fresh base item, gives the sample's age in seconds and checks the report made
    // from them.
    struct Case {
        const char* what;
        std::function<void(NowPlayingItem&)> change;
        double age;
        std::function<void(const MusicSnapshot&)> check;
    };
    // While playing, the age is added to the elapsed time: 30 + 2 = 32. Paused, the position stays
    // at 30 whatever the age. Near the end, 179 + 5 = 184 is cut to the duration of 180.
    const QList<Case> cases{
        {"playing, sample two seconds old", [](NowPlayingItem&) {}, 2,
         [](const MusicSnapshot& r) {
             EXPECT_DOUBLE_EQ(r.position, 32);
             EXPECT_TRUE(r.isPlaying);
             EXPECT_EQ(r.source, PlaybackSource::system);
             EXPECT_EQ(r.trackID, QStringLiteral("org.example.browser:Song|Artist|Album"));
             EXPECT_EQ(r.sourceName, QStringLiteral("Browser"));
             EXPECT_EQ(r.sourceBundleIdentifier, QStringLiteral("org.example.browser"));
             // A mode the player does not report means the ability is missing, which differs from
             // a reported mode of 0: that one is supported but off.
             EXPECT_FALSE(r.supportsShuffle);
             EXPECT_FALSE(r.supportsRepeat);
             EXPECT_FALSE(r.repeatEnabled);
             EXPECT_FALSE(r.repeatOne);
             EXPECT_FALSE(r.composerCredits);
         }},
        {"paused", [](NowPlayingItem& i) { i.info.playbackRate = 0; }, 2,
         [](const MusicSnapshot& r) {
             EXPECT_DOUBLE_EQ(r.position, 30);
             EXPECT_FALSE(r.isPlaying);
         }},
        {"past the end", [](NowPlayingItem& i) { i.info.elapsedTime = 179; }, 5,
         [](const MusicSnapshot& r) { EXPECT_DOUBLE_EQ(r.position, 180); }},
        {"repeat one, shuffle on, content id",
         [](NowPlayingItem& i) {
             // Mode 1 is repeat one and also counts as repeat enabled; mode 2, used in the next
             // case, enables repeat without repeat one.
             i.info.repeatMode = 1;
             i.info.shuffleMode = 3;
             i.info.contentItemIdentifier = QStringLiteral("item-7");
             i.info.composer = QStringLiteral("Writer");
         },
         0,
         [](const MusicSnapshot& r) {
             EXPECT_TRUE(r.repeatEnabled);
             EXPECT_TRUE(r.repeatOne);
             EXPECT_TRUE(r.shuffleEnabled);
             EXPECT_TRUE(r.supportsShuffle);
             // A content identifier replaces the title, artist and album part, and the player's
             // bundle identifier stays in front.
             EXPECT_EQ(r.trackID, QStringLiteral("org.example.browser:item-7"));
             EXPECT_EQ(r.composerCredits, QStringLiteral("Writer"));
         }},
        {"repeat all, shuffle off",
         [](NowPlayingItem& i) {
             i.info.repeatMode = 2;
             i.info.shuffleMode = 0;
         },
         0,
         [](const MusicSnapshot& r) {
             EXPECT_TRUE(r.repeatEnabled);
             EXPECT_FALSE(r.repeatOne);
             EXPECT_FALSE(r.shuffleEnabled);
             EXPECT_TRUE(r.supportsShuffle);
             EXPECT_TRUE(r.supportsRepeat);
         }},
        {"a browser tab without album or player",
         [](NowPlayingItem& i) {
             i.info.album.reset();
             i.info.artist.reset();
             i.player = {};
             // A negative duration and a NaN elapsed time both become 0 and do not cost the whole
             // report.
             i.info.duration = -4;
             i.info.elapsedTime = std::nan("");
         },
         0,
         [](const MusicSnapshot& r) {
             // The placeholders are filled in before the identifier is built, so they appear in
             // it, while a missing album leaves an empty part after the last bar.
             EXPECT_EQ(r.trackID, QStringLiteral("Music player:Song|Unknown artist|"));
             EXPECT_EQ(r.artist, QStringLiteral("Unknown artist"));
             EXPECT_EQ(r.sourceName, QStringLiteral("Music player"));
             EXPECT_DOUBLE_EQ(r.duration, 0);
             EXPECT_DOUBLE_EQ(r.position, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NowPlayingItem made = item();
        c.change(made);
        const auto report = SystemMediaBridge::nativeReport(made, c.age);
        ASSERT_TRUE(report);
        c.check(*report);
    }
    // A title of nothing but white space is treated like a missing one, and without a title there
    // is no report.
    EXPECT_FALSE(SystemMediaBridge::nativeReport(item(QStringLiteral(" \n ")), 0));
    NowPlayingItem untitled = item();
    untitled.info.title.reset();
    EXPECT_FALSE(SystemMediaBridge::nativeReport(untitled, 0));
}

TEST(SystemMediaBridgeTest, theSampleAgeComesFromTheClockAndAFutureSampleIsNow)
{
    vt::test::ManualClock clock;
    FixedSession session;
    session.item = item();
    session.item->info.timestamp = clock.now() - 2;
    // The helper path leads nowhere, so a report here can only have come from the session.
    SystemMediaBridge bridge(session, clock, ChildProcess::system(), QStringLiteral("/nonexistent/osascript"));
    auto report = vt::test::await(bridge.readSnapshot());
    ASSERT_TRUE(report);
    EXPECT_DOUBLE_EQ(report->position, 32);
    // A timestamp 10 seconds ahead would give an age of -10 and a position of 20; the age is held
    // at 0, so the position stays at 30.
    session.item->info.timestamp = clock.now() + 10;
    report = vt::test::await(bridge.readSnapshot());
    ASSERT_TRUE(report);
    EXPECT_DOUBLE_EQ(report->position, 30);
}

TEST(SystemMediaBridgeTest, advancingStopsAtTheDuration)
{
    MusicSnapshot report;
    report.duration = 180;
    report.position = 179.8;
    EXPECT_DOUBLE_EQ(SystemMediaBridge::advancing(report, 0.5).position, 180);
    // A duration of 0 means the length is unknown, so nothing is cut: 179.8 + 0.5 gives 180.3,
    // where the known length above held it at 180.
    report.duration = 0;
    EXPECT_DOUBLE_EQ(SystemMediaBridge::advancing(report, 0.5).position, 180.3);
}

TEST(SystemMediaBridgeTest, decodesTheHelperReply)
{
    const double now = 1'700'000'000;
    // The timestamp lies 2 seconds before now and the rate is 1, so the position is 30 + 2 = 32.
    // The artwork arrives as base64, and the identity takes the place of the joined song text in
    // the track identifier.
    const auto full = SystemMediaBridge::helperReport(
        R"({"title":"Song","artist":"Artist","album":"","bundle":"org.example.web","player":"Web","identity":"item-1",)"
        R"("duration":180,"elapsed":30,"rate":1,"timestamp":1699999998,"shuffle":0,"repeatMode":1,"artwork":"UE5H"})",
        now);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->trackID, QStringLiteral("org.example.web:item-1"));
    EXPECT_DOUBLE_EQ(full->position, 32);
    EXPECT_TRUE(full->isPlaying);
    EXPECT_EQ(full->sourceName, QStringLiteral("Web"));
    EXPECT_EQ(full->artworkData, QByteArray("PNG"));
    EXPECT_TRUE(full->supportsShuffle);
    EXPECT_FALSE(full->shuffleEnabled);
    EXPECT_TRUE(full->repeatOne);

    // Without a bundle, the player's name serves as source identifier and as prefix of the track
    // identifier. Artwork that is not base64 is dropped alone, a negative duration becomes 0, and
    // a missing rate counts as not playing.
    const auto bare = SystemMediaBridge::helperReport(
        R"({"title":"Song","player":"Web","artwork":"@@","duration":-3,"bundle":null})", now);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->trackID, QStringLiteral("Web:Song|Unknown artist|"));
    EXPECT_EQ(bare->sourceBundleIdentifier, QStringLiteral("Web"));
    EXPECT_FALSE(bare->artworkData);
    EXPECT_DOUBLE_EQ(bare->duration, 0);
    EXPECT_FALSE(bare->isPlaying);
    // With neither bundle nor player the identifier falls back to a fixed word, but the name stays
    // unset.
    const auto nameless = SystemMediaBridge::helperReport(R"({"title":"Song"})", now);
    ASSERT_TRUE(nameless);
    EXPECT_EQ(nameless->sourceBundleIdentifier, QStringLiteral("system"));
    EXPECT_FALSE(nameless->sourceName);

    // A field of the wrong type rejects the whole reply, even next to a good title; a shuffle mode
    // of 1.5 fails because it is not a whole number.
    for (const char* unusable : {"{}", R"({"title":null})", R"({"title":""})", R"({"title":"A","duration":"long"})",
                                 R"({"title":"A","shuffle":1.5})", R"(["title"])", "not json", ""}) {
        SCOPED_TRACE(unusable);
        EXPECT_FALSE(SystemMediaBridge::helperReport(unusable, now));
    }
}

TEST(SystemMediaBridgeTest, theHelperRunsAtMostOnceASecondOnTheMonotonicClock)
{
    vt::test::ManualClock clock;
    // The item stays empty, which is what makes the bridge turn to the helper.
    FixedSession session;
    FakeExecutable fakes;
    const QString helper =
        countingHelper(fakes, R"({"title":"Song","artist":"A","duration":180,"elapsed":10,"rate":1})");
    SystemMediaBridge bridge(session, clock, ChildProcess::system(), helper);

    auto first = vt::test::await(bridge.readSnapshot());
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->position, 10);
    clock.advance(0.4);
    clock.stepWall(-3600); // a wall clock step changes nothing
    auto second = vt::test::await(bridge.readSnapshot());
    ASSERT_TRUE(second);
    // The kept sample is moved on by the monotonic 0.4 seconds, from 10 to 10.4, without a second
    // run. The tolerance absorbs rounding in the clock sums.
    EXPECT_NEAR(second->position, 10.4, 1e-9);
    EXPECT_EQ(runsOf(helper), 1);
    // The session is asked on every read, even while a helper sample is kept, so a native item can
    // take over at once.
    EXPECT_EQ(session.reads, 2);
    // This brings the sample's age to 0.4 + 0.6 = 1 second, at which the helper runs again.
    clock.advance(0.6);
    ASSERT_TRUE(vt::test::await(bridge.readSnapshot()));
    EXPECT_EQ(runsOf(helper), 2);
}

TEST(SystemMediaBridgeTest, aPausedOrMissingHelperSampleIsCarriedUnchanged)
{
    vt::test::ManualClock clock;
    FixedSession session;
    FakeExecutable fakes;
    // With a rate of 0 the kept sample must not be advanced, so the half second below leaves the
    // position at 10.
    const QString helper = countingHelper(fakes, R"({"title":"Song","elapsed":10,"rate":0})");
    SystemMediaBridge bridge(session, clock, ChildProcess::system(), helper);
    ASSERT_TRUE(vt::test::await(bridge.readSnapshot()));
    clock.advance(0.5);
    const auto paused = vt::test::await(bridge.readSnapshot());
    ASSERT_TRUE(paused);
    EXPECT_DOUBLE_EQ(paused->position, 10);

    // countingHelper uses fixed script names, so a second helper needs a FakeExecutable of its own
    // to keep its payload and count apart.
    FakeExecutable empty;
    const QString nothing = countingHelper(empty, "{}");
    SystemMediaBridge quiet(session, clock, ChildProcess::system(), nothing);
    EXPECT_FALSE(vt::test::await(quiet.readSnapshot()));
    clock.advance(0.5);
    EXPECT_FALSE(vt::test::await(quiet.readSnapshot()));
    // An empty answer is kept for the second as well; otherwise a silent system would start a
    // process on every read.
    EXPECT_EQ(runsOf(nothing), 1);
}

TEST(SystemMediaBridgeTest, theHelperGetsItsScriptAndFailuresGiveNoReport)
{
    vt::test::ManualClock clock;
    FixedSession session;
    FakeExecutable fakes;
    const QString recording = fakes.writeRecording(QStringLiteral("osascript"), R"({"title":"Song"})");
    SystemMediaBridge bridge(session, clock, ChildProcess::system(), recording);
    // Calls the helper route directly, past the session and the kept sample, and returns its
    // result without a task to await.
    ASSERT_TRUE(bridge.readHelperSnapshot());
    const QStringList arguments = fakes.recordedArguments(QStringLiteral("osascript"));
    EXPECT_EQ(arguments, SystemMediaBridge::helperArguments());
    // Must stop the test on failure, because the fourth argument is indexed below.
    ASSERT_EQ(arguments.size(), 4);
    EXPECT_EQ(arguments.mid(0, 3),
              (QStringList{QStringLiteral("-l"), QStringLiteral("JavaScript"), QStringLiteral("-e")}));
    EXPECT_TRUE(arguments[3].contains(QStringLiteral("MRNowPlayingRequest")));
    EXPECT_TRUE(arguments[3].contains(QStringLiteral("localNowPlayingPlayerPath")));

    // The script prints a good reply but exits with 1, and the exit code outweighs the output.
    SystemMediaBridge failing(session, clock, ChildProcess::system(),
                              fakes.writeRecording(QStringLiteral("failing"), R"({"title":"Song"})", 1));
    EXPECT_FALSE(failing.readHelperSnapshot());
    SystemMediaBridge absent(session, clock, ChildProcess::system(), QStringLiteral("/nonexistent/osascript"));
    EXPECT_FALSE(absent.readHelperSnapshot());

    // The reply is complete before the sleep begins, yet it does not count until the process has
    // ended. Because of exec the sleep replaces the shell, so ending that one process ends the
    // wait.
    SystemMediaBridge hanging(session, clock, ChildProcess::system(),
                              fakes.write(QStringLiteral("hanging"), "echo '{\"title\":\"Song\"}'\nexec sleep 30"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(hanging.readHelperSnapshot());
    EXPECT_LT(timer.elapsed(), 4500);
}

TEST(SystemMediaBridgeTest, readsMpvPlayingATaggedTone)
{
    // The test needs a real player, so a machine that cannot run one skips it with the reason and
    // does not fail.
    if (const QString reason = vt::test::MpvPeer::unavailableReason(); !reason.isEmpty()) {
        GTEST_SKIP() << reason.toStdString();
    }
    vt::test::MpvPeer mpv(QStringLiteral("Versetide Tone"), QStringLiteral("Test Artist"), 20);
    ASSERT_TRUE(mpv.start());
    MprisNowPlayingSession session;
    // The real clock is needed because mpv plays in real time, and the helper path leads nowhere
    // so that only the session can answer.
    SystemMediaBridge bridge(session, Clock::system(), ChildProcess::system(),
                             QStringLiteral("/nonexistent/osascript"));
    const auto first = vt::test::await(bridge.readSnapshot());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->source, PlaybackSource::system);
    EXPECT_EQ(first->title, QStringLiteral("Versetide Tone"));
    EXPECT_EQ(first->artist, QStringLiteral("Test Artist"));
    EXPECT_NEAR(first->duration, 20, 0.05);
    EXPECT_EQ(first->sourceName, QStringLiteral("mpv"));
    EXPECT_EQ(first->sourceBundleIdentifier, QStringLiteral("mpv"));
    // Only the prefix is checked, since the rest comes from what the player reports.
    EXPECT_TRUE(first->trackID.startsWith(QStringLiteral("mpv:")));
    EXPECT_TRUE(first->isPlaying);
    std::optional<MusicSnapshot> later;
    // Reads again until the position has grown by more than 0.2 seconds, which shows that it moves
    // with playback. A read without a report is simply tried again.
    ASSERT_TRUE(vt::test::pumpUntil([&] {
        later = vt::test::await(bridge.readSnapshot());
        return later && later->position > first->position + 0.2;
    }));
}
