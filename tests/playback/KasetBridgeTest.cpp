/*
 * Checks the bridge that asks Kaset for its state and sends it commands by running osascript.
 * Small fake executables stand in for osascript, so a test can see both the script that was sent
 * and what the bridge makes of the output and exit code. The conversion from JSON to a snapshot is
 * also tested on its own through report(). Reading finds the application by name, while commands
 * find it by bundle identifier.
 */
#include "playback/KasetBridge.h"

#include "support/EventLoop.h"
#include "support/FakeExecutable.h"

#include <gtest/gtest.h>

using namespace vt;
using vt::test::FakeExecutable;

namespace {

const QString kaset = QStringLiteral("com.example.Kaset");

// The list is captured by value, so the returned function stays usable after this call ends and
// gives the same applications each time.
KasetBridge::Applications apps(std::vector<KasetBridge::Application> list)
{
    return [list] { return list; };
}

// Both arguments are JSON members without outer braces or a trailing comma. The joining comma is
// added only when top has content, so an empty top gives an object with currentTrack alone.
QByteArray info(const QByteArray& top, const QByteArray& track = R"("name":"Song","artist":"Artist","videoId":"v1")")
{
    return "{" + top + (top.isEmpty() ? "" : ",") + R"("currentTrack":{)" + track + "}}";
}

} // namespace

TEST(KasetBridgeTest, readsPlayerInfoThroughTheExactScript)
{
    FakeExecutable fakes;
    const QString osascript = fakes.writeRecording(
        QStringLiteral("osascript"),
        info(
            R"("isPlaying":true,"position":30,"duration":0,"shuffling":true,"repeating":"one")",
            R"("name":"Song","artist":"Artist","album":"Album","duration":240,"videoId":"v1","artworkURL":"https://img.example/a.jpg")"));
    // The wanted entry comes second and is in capitals, so the bridge has to search past Music and
    // ignore case.
    KasetBridge bridge(
        apps({{QStringLiteral("Music"), QStringLiteral("com.apple.Music")}, {QStringLiteral("KASET"), kaset}}),
        ChildProcess::system(), osascript);
    const auto report = vt::test::await(bridge.readSnapshot());
    ASSERT_TRUE(report);
    EXPECT_EQ(
        fakes.recordedArguments(QStringLiteral("osascript")),
        (QStringList{QStringLiteral("-e"),
                     QStringLiteral("with timeout of 2 seconds\n tell application id \"com.example.Kaset\" to get "
                                    "player info\nend timeout")}));
    EXPECT_EQ(report->source, PlaybackSource::system);
    EXPECT_EQ(report->trackID, QStringLiteral("com.example.Kaset:v1"));
    EXPECT_EQ(report->title, QStringLiteral("Song"));
    EXPECT_EQ(report->album, QStringLiteral("Album"));
    // The top-level duration is 0, so the track's own 240 is used.
    EXPECT_DOUBLE_EQ(report->duration, 240);
    EXPECT_DOUBLE_EQ(report->position, 30);
    EXPECT_TRUE(report->isPlaying);
    EXPECT_TRUE(report->shuffleEnabled && report->supportsShuffle);
    EXPECT_TRUE(report->repeatEnabled && report->repeatOne && report->supportsRepeat);
    EXPECT_EQ(report->artworkURL, QUrl(QStringLiteral("https://img.example/a.jpg")));
    EXPECT_EQ(report->sourceName, QStringLiteral("KASET"));
    EXPECT_EQ(report->sourceBundleIdentifier, kaset);
}

TEST(KasetBridgeTest, turnsRepliesIntoReports)
{
    struct Case {
        const char* what;
        QByteArray json;
        std::function<void(const std::optional<MusicSnapshot>&)> check;
    };
    // A top-level duration above zero goes before the track's: 200 wins over 240, and the position
    // 250 is cut to 200. At the other end, -5 becomes 0. Shuffle and repeat count as supported
    // only when the reply mentions them. Without a video id the name completes the track
    // identifier. A missing or empty name, or a position sent as text, gives no report at all.
    const QList<Case> cases{
        {"top-level duration wins", info(R"("duration":200,"position":250)", R"("name":"S","duration":240)"),
         [](const auto& r) {
             ASSERT_TRUE(r);
             EXPECT_DOUBLE_EQ(r->duration, 200);
             EXPECT_DOUBLE_EQ(r->position, 200);
         }},
        {"playing but paused", info(R"("isPlaying":true,"isPaused":true)"),
         [](const auto& r) {
             ASSERT_TRUE(r);
             EXPECT_FALSE(r->isPlaying);
         }},
        {"no repeat, no shuffle, no video id", info("", R"("name":"Title Only")"),
         [](const auto& r) {
             ASSERT_TRUE(r);
             EXPECT_FALSE(r->repeatEnabled || r->repeatOne || r->supportsRepeat || r->supportsShuffle);
             EXPECT_EQ(r->trackID, QStringLiteral("com.example.Kaset:Title Only"));
             EXPECT_EQ(r->artist, QStringLiteral("Unknown artist"));
             EXPECT_FALSE(r->isPlaying);
         }},
        {"repeat all", info(R"("repeating":"all","position":-5)"),
         [](const auto& r) {
             ASSERT_TRUE(r);
             EXPECT_TRUE(r->repeatEnabled);
             EXPECT_FALSE(r->repeatOne);
             EXPECT_DOUBLE_EQ(r->position, 0);
         }},
        {"no current track", R"({"isPlaying":true})", [](const auto& r) { EXPECT_FALSE(r); }},
        {"track without name", info("", R"("artist":"A")"), [](const auto& r) { EXPECT_FALSE(r); }},
        {"empty name", info("", R"("name":"")"), [](const auto& r) { EXPECT_FALSE(r); }},
        {"wrong type", info(R"("position":"30")"), [](const auto& r) { EXPECT_FALSE(r); }},
        {"not JSON", "missing value", [](const auto& r) { EXPECT_FALSE(r); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(KasetBridge::report(c.json, QStringLiteral("Kaset"), kaset));
    }
}

// A found application means a report and a run of osascript; otherwise neither may happen. The
// identifier goes between quotes in the script, so one that contains a quote or a space is turned
// down before anything runs.
TEST(KasetBridgeTest, findsOnlyKasetByNameAndNeverScriptsAnUnsafeIdentifier)
{
    FakeExecutable fakes;
    const QString osascript = fakes.writeRecording(QStringLiteral("osascript"), info(""));
    struct Case {
        const char* what;
        std::vector<KasetBridge::Application> running;
        bool found;
    };
    const QList<Case> cases{
        {"kasetplus in capitals", {{QStringLiteral("KasetPlus"), kaset}}, true},
        {"a longer name", {{QStringLiteral("Kaset Helper"), kaset}}, false},
        {"nothing running", {}, false},
        {"a quote in the identifier", {{QStringLiteral("Kaset"), QStringLiteral("com.x\" to quit --")}}, false},
        {"a space in the identifier", {{QStringLiteral("Kaset"), QStringLiteral("com.x y")}}, false},
        {"no identifier", {{QStringLiteral("Kaset"), QString()}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves a recorded run behind, which has to go before the next case
        // expects that nothing ran.
        QFile::remove(fakes.path(QStringLiteral("osascript.args")));
        KasetBridge bridge(apps(c.running), ChildProcess::system(), osascript);
        EXPECT_EQ(vt::test::await(bridge.readSnapshot()).has_value(), c.found);
        EXPECT_EQ(fakes.hasRun(QStringLiteral("osascript")), c.found);
    }
}

TEST(KasetBridgeTest, commandsAreAddressedByBundleIdentifierAndNeedExitZero)
{
    FakeExecutable fakes;
    const QString osascript = fakes.writeRecording(QStringLiteral("osascript"), "");
    // Reading would not find an application named Other; the command reaches it because the
    // identifier matches.
    KasetBridge bridge(apps({{QStringLiteral("Other"), kaset}}), ChildProcess::system(), osascript);
    EXPECT_TRUE(vt::test::await(bridge.command(KasetBridge::Command::cycleRepeat, kaset)));
    EXPECT_EQ(
        fakes.recordedArguments(QStringLiteral("osascript")).value(1),
        QStringLiteral(
            "with timeout of 2 seconds\n tell application id \"com.example.Kaset\" to cycle repeat\nend timeout"));
    // This osascript exits with zero, so the failure comes from the identifier, which no running
    // application has.
    EXPECT_FALSE(
        vt::test::await(bridge.command(KasetBridge::Command::playPause, QStringLiteral("com.example.Missing"))));

    // The target is running and the output is the same as before; only the exit code of 1 makes
    // the command fail.
    KasetBridge refusing(apps({{QStringLiteral("Kaset"), kaset}}), ChildProcess::system(),
                         fakes.writeRecording(QStringLiteral("refusing"), "", 1));
    EXPECT_FALSE(vt::test::await(refusing.command(KasetBridge::Command::playPause, kaset)));
    // Prints 1048577 zero bytes, one more than 1024 times 1024, and the read has to end without a
    // report.
    KasetBridge flooding(apps({{QStringLiteral("Kaset"), kaset}}), ChildProcess::system(),
                         fakes.write(QStringLiteral("flooding"), "head -c 1048577 /dev/zero"));
    EXPECT_FALSE(vt::test::await(flooding.readSnapshot()));
    // The shell's printf turns the octal escapes into the bytes 255 and 254, which are not valid
    // UTF-8. The command fails although the exit code is zero, whereas empty output was accepted
    // above.
    KasetBridge binary(apps({{QStringLiteral("Kaset"), kaset}}), ChildProcess::system(),
                       fakes.write(QStringLiteral("binary"), "printf '\\377\\376'"));
    EXPECT_FALSE(vt::test::await(binary.command(KasetBridge::Command::playPause, kaset)));
}
