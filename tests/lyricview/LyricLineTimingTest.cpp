/*
 * Drives the line timing with a hand-moved clock and a fake host, so each boundary pass happens at
 * a known time. The rig loads a song of back-to-back two-second lines and starts playback, and the
 * tests then advance the clock or swap the host's data. They read back the active line, the set
 * being sung, the pass count and the change callbacks.
 */
#include "LyricFixtures.h"

#include "lyricview/LyricLineTiming.h"

#include "support/FakeLyricViewHost.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

using namespace vt;
using namespace vt::test;

namespace {

struct Rig {
    ManualClock clock{1000};
    FakeLyricViewHost host{clock};
    int changes = 0;
    // Declared after the host, the clock and the counter it refers to, since members are built in
    // the order they are declared.
    LyricLineTiming timing{host, clock, [this] { ++changes; }};

    explicit Rig(double position)
    {
        MusicSnapshot snapshot;
        snapshot.duration = 60;
        snapshot.isPlaying = true;
        host.setSnapshot(snapshot);
        host.setLyrics(twoSecondLines(8));
        host.setPosition(position);
        host.setPlaying(true);
        timing.takeSong();
        timing.restart();
    }
};

} // namespace

TEST(LyricLineTimingTest, ActiveLineChangesWithinOneTimerPassOfEachBoundary)
{
    Rig rig(0.5);
    for (int boundary = 1; boundary < 8; ++boundary) {
        const double at = 1 + 2 * boundary;
        // Stops 2 ms short of the boundary; the 3.5 ms step below then lands 1.5 ms past it. For
        // boundary 1, which is 3 s, the clock moves 2.498 s from 0.5 s.
        rig.clock.advance(at - rig.host.interpolatedPosition() - 0.002);
        ASSERT_EQ(rig.timing.activeIndex(), boundary - 1) << at;
        const int wakes = rig.timing.wakeCount();
        const int changes = rig.changes;
        rig.clock.advance(0.0035);
        EXPECT_EQ(rig.timing.activeIndex(), boundary) << at;
        EXPECT_EQ(rig.timing.wakeCount(), wakes + 1) << "one pass at the boundary";
        EXPECT_EQ(rig.changes, changes + 1) << at;
    }
}

TEST(LyricLineTimingTest, ASongIsTakenInOnceAndItsVoicesRegroupInPlace)
{
    Rig rig(3.5);
    rig.clock.advance(0.1);
    ASSERT_EQ(rig.timing.singing(), QSet<int>{1});
    // The model publishes the same song again and again: nothing is taken
    // in anew, and the pass keeps what it found.
    EXPECT_FALSE(rig.timing.takeSong());
    EXPECT_EQ(rig.timing.singing(), QSet<int>{1});

    // A background line's parent groups it with its lead, still the same
    // song.
    const LyricsTimeline& lines = rig.host.lyrics();
    rig.host.setBackgroundParents({{lines.lines[2].id, lines.lines[1].id}});
    EXPECT_FALSE(rig.timing.takeSong());
    EXPECT_EQ(rig.timing.followIndex(2), 1);

    // Another song starts over at the host's position.
    LyricsTimeline next = twoSecondLines(8);
    // Without its first line the song starts at 3 s, so 6 s falls in the line from 5 s to 7 s, now
    // index 1 instead of 2.
    next.lines.removeFirst();
    rig.host.setLyrics(next);
    rig.host.setPosition(6);
    EXPECT_TRUE(rig.timing.takeSong());
    EXPECT_TRUE(rig.timing.singing().isEmpty()) << "until the next pass";
    EXPECT_EQ(rig.timing.activeIndex(), 1);
    EXPECT_EQ(rig.timing.followIndex(2), 2) << "the old song's groups are gone";
}
