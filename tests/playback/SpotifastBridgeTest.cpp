/*
 * Runs SpotifastBridge against small scripts in place of the player. FixedWorkspace supplies the
 * process list from which the bridge picks an executable, and FakeExecutable writes scripts that
 * record their arguments or misbehave. A snapshot travels from the process list through the
 * script's output line into the parser, which is also tested alone; a command is judged by its
 * exit code.
 */
#include "playback/SpotifastBridge.h"

#include "support/EventLoop.h"
#include "support/FakeExecutable.h"
#include "support/FixedWorkspace.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::FakeExecutable;
using vt::test::FixedWorkspace;

namespace {

// Ten fields split by tabs: state, title, artist, album, duration and position in milliseconds,
// one field left unchecked here, shuffle, repeat and artwork address. The times become seconds, so
// 215000 reads as 215 and 42500 as 42.5.
const QByteArray fullLine = "playing\tSong\tArtist\tAlbum\t215000\t42500\tx\ton\ttrack\thttps://img.example/a.jpg\n";

} // namespace

TEST(SpotifastBridgeTest, readsTheNowPlayingLineFromTheProcessExecutable)
{
    FakeExecutable fakes;
    const QString spotifast = fakes.writeRecording(QStringLiteral("Spotifast"), fullLine);
    const QString other = fakes.writeRecording(QStringLiteral("other"), fullLine);
    // The name must match as a whole but in any letter case: the first entry only begins with the
    // name and is passed over, the last is taken. Both scripts print the same line, so only the
    // run records show which one was picked.
    FixedWorkspace workspace({},
                             {{900, QStringLiteral("spotifast-late"), other},
                              {12, QStringLiteral("bash"), QStringLiteral("/bin/bash")},
                              {40, QStringLiteral("SpotiFast"), spotifast}});
    SpotifastBridge bridge(workspace);
    const auto report = vt::test::await(bridge.readSnapshot());
    ASSERT_TRUE(report);
    EXPECT_EQ(fakes.recordedArguments(QStringLiteral("Spotifast")),
              (QStringList{QStringLiteral("now-playing"), QStringLiteral("--raw")}));
    EXPECT_FALSE(fakes.hasRun(QStringLiteral("other")));
    EXPECT_EQ(report->source, PlaybackSource::system);
    // The line carries no identifier, so title, artist and album are joined to make one.
    EXPECT_EQ(report->trackID, QStringLiteral("Song|Artist|Album"));
    EXPECT_DOUBLE_EQ(report->duration, 215);
    EXPECT_DOUBLE_EQ(report->position, 42.5);
    EXPECT_TRUE(report->isPlaying);
    EXPECT_TRUE(report->shuffleEnabled && report->supportsShuffle);
    EXPECT_TRUE(report->repeatEnabled && report->repeatOne && report->supportsRepeat);
    EXPECT_EQ(report->artworkURL, QUrl(QStringLiteral("https://img.example/a.jpg")));
    EXPECT_EQ(report->sourceName, QStringLiteral("Spotifast"));
    EXPECT_EQ(report->sourceBundleIdentifier, QStringLiteral("spotifast.local-ipc"));
}

TEST(SpotifastBridgeTest, parsesOnlyUsableLines)
{
    struct Case {
        const char* what;
        QString line;
        bool usable;
    };
    // Ten fields are the minimum and further ones are ignored. Title and duration must be filled,
    // while the artwork may be empty. Qt's number parser accepts "nan" and "inf", so parsing
    // without error is not enough: the values must also be finite.
    const QList<Case> cases{
        {"nine fields", QStringLiteral("playing\tS\tA\tB\t1000\t0\tx\ton\toff"), false},
        {"eleven fields", QStringLiteral("paused\tS\tA\tB\t1000\t0\tx\ton\toff\t\textra\n"), true},
        {"empty title", QStringLiteral("playing\t\tA\tB\t1000\t0\tx\ton\toff\t"), false},
        {"empty duration", QStringLiteral("playing\tS\tA\tB\t\t0\tx\ton\toff\t"), false},
        {"n/a duration", QStringLiteral("playing\tS\tA\tB\tn/a\t0\tx\ton\toff\t"), false},
        {"nan duration", QStringLiteral("playing\tS\tA\tB\tnan\t0\tx\ton\toff\t"), false},
        {"inf position", QStringLiteral("playing\tS\tA\tB\t1000\tinf\tx\ton\toff\t"), false},
        {"negative infinity", QStringLiteral("playing\tS\tA\tB\t-inf\t0\tx\ton\toff\t"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SpotifastBridge::report(c.line).has_value(), c.usable);
    }
    // An unknown shuffle word means shuffle is unsupported, not merely off. "context" is repeat
    // without repeat one, where "track" sets both. An empty artist is allowed, and an address that
    // does not parse leaves the artwork out.
    const auto modes = SpotifastBridge::report(QStringLiteral("paused\tS\t\tB\t1000\t0\tx\tmaybe\tcontext\tnot a url"));
    ASSERT_TRUE(modes);
    EXPECT_FALSE(modes->isPlaying);
    EXPECT_TRUE(modes->artist.isEmpty());
    EXPECT_FALSE(modes->shuffleEnabled || modes->supportsShuffle);
    EXPECT_TRUE(modes->repeatEnabled && modes->supportsRepeat);
    EXPECT_FALSE(modes->repeatOne);
    EXPECT_FALSE(modes->artworkURL);
}

TEST(SpotifastBridgeTest, commandsNeedExitZeroAndNothingHangsTheBridge)
{
    FakeExecutable fakes;
    // This script prints nothing, so the command below can succeed only through its exit code of
    // zero.
    FixedWorkspace workspace({}, {{7, QStringLiteral("spotifast"), fakes.writeRecording(QStringLiteral("ok"), "")}});
    SpotifastBridge bridge(workspace);
    EXPECT_TRUE(vt::test::await(bridge.command({QStringLiteral("seek-to"), QStringLiteral("12.0")})));
    EXPECT_EQ(fakes.recordedArguments(QStringLiteral("ok")),
              (QStringList{QStringLiteral("seek-to"), QStringLiteral("12.0")}));

    struct Case {
        const char* what;
        QString executable;
    };
    // The first case prints a usable line and still fails through its exit code of 2. The
    // grandchild case also prints a usable line and its shell ends at once, but the background
    // sleep holds the pipe open, so waiting for end of file would take 30 seconds.
    const QList<Case> cases{
        {"non-zero exit", fakes.writeRecording(QStringLiteral("refuses"), fullLine, 2)},
        {"hang", fakes.write(QStringLiteral("hangs"), "exec sleep 30")},
        {"grandchild holding stdout",
         fakes.write(QStringLiteral("forks"), "sleep 30 &\nprintf 'playing\\tS\\tA\\tB\\t1\\t0\\tx\\ton\\toff\\t'")},
        {"oversized output", fakes.write(QStringLiteral("floods"), "exec yes")},
        {"no executable path", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bridge is shared by all the cases, so it must look up the process again for each
        // read and recover from the failure before.
        workspace.setProcesses({{7, QStringLiteral("Spotifast"), c.executable}});
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(vt::test::await(bridge.readSnapshot()));
        // The limit in milliseconds lies far below the 30 second sleeps, so passing shows that the
        // bridge gave up by itself.
        EXPECT_LT(timer.elapsed(), 4500);
    }
    workspace.setProcesses({});
    EXPECT_FALSE(vt::test::await(bridge.command({QStringLiteral("next")})));
}
