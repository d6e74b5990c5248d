/*
 * Holds PlaybackClock to its rules for turning sparse position reports into a steady position. An
 * update takes the reported position, the playing flag, the current time, whether the track is new
 * and whether a seek was made; its result tells whether the position jumped. Time is passed in as
 * a plain number, so the tests need no real clock.
 */
#include "model/PlaybackClock.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vt;

namespace {

PlaybackClock anchoredAt(double position, double now)
{
    PlaybackClock clock;
    EXPECT_FALSE(clock.update(position, true, now, false, false)) << "the first report is no jump";
    return clock;
}

} // namespace

TEST(PlaybackClockTest, FirstReportAnchorsAtRateOne)
{
    PlaybackClock clock = anchoredAt(42.0, 100);
    EXPECT_TRUE(clock.initialized);
    EXPECT_DOUBLE_EQ(clock.rate, 1);
    EXPECT_DOUBLE_EQ(clock.positionAt(100.5), 42.5);
    EXPECT_DOUBLE_EQ(clock.positionAt(99), 42.0) << "an instant before the sample counts as no time";
}

TEST(PlaybackClockTest, SmallDriftChangesTheRateWithinItsBand)
{
    struct Case {
        double reported;
        double rate;
        bool jump;
        double anchor;
    };
    // Prediction 0.5 s after the anchor at 42.0 is 42.5.
    const Case cases[] = {
        {42.6, 1.05, false, 42.5},  {42.3, 0.92, false, 42.5}, {42.66, 1.08, false, 42.5},
        {43.75, 1.08, false, 42.5}, {43.76, 1.0, true, 43.76}, {41.2, 1.0, true, 41.2},
    };
    for (const Case& c : cases) {
        PlaybackClock clock = anchoredAt(42.0, 100);
        EXPECT_EQ(clock.update(c.reported, true, 100.5, false, false), c.jump) << c.reported;
        EXPECT_NEAR(clock.rate, c.rate, 1e-12) << c.reported;
        EXPECT_NEAR(clock.anchor, c.anchor, 1e-12) << c.reported;
        EXPECT_DOUBLE_EQ(clock.sampledAt, 100.5);
    }
}

TEST(PlaybackClockTest, SeeksAndResets)
{
    PlaybackClock seek = anchoredAt(10, 0);
    EXPECT_TRUE(seek.update(95.0, true, 0.5, false, true)) << "a seek on the same track is a jump";
    EXPECT_DOUBLE_EQ(seek.anchor, 95.0);
    EXPECT_DOUBLE_EQ(seek.rate, 1);

    PlaybackClock seekOnNewTrack = anchoredAt(10, 0);
    EXPECT_FALSE(seekOnNewTrack.update(95.0, true, 0.5, true, true)) << "re-anchored, but no jump";
    EXPECT_DOUBLE_EQ(seekOnNewTrack.anchor, 95.0);

    PlaybackClock negative = anchoredAt(10, 0);
    negative.update(-3, true, 1, true, false);
    EXPECT_DOUBLE_EQ(negative.anchor, 0);

    PlaybackClock unusable = anchoredAt(10, 0);
    const PlaybackClock before = unusable;
    // A report that is not a number is dropped whole: even its paused flag is ignored, so the
    // clock goes on playing.
    EXPECT_FALSE(unusable.update(std::numeric_limits<double>::quiet_NaN(), false, 5, true, true));
    EXPECT_DOUBLE_EQ(unusable.anchor, before.anchor);
    EXPECT_DOUBLE_EQ(unusable.sampledAt, before.sampledAt);
    EXPECT_TRUE(unusable.playing);

    PlaybackClock fresh;
    EXPECT_FALSE(fresh.update(std::numeric_limits<double>::infinity(), true, 1, false, false));
    EXPECT_FALSE(fresh.initialized);
}

TEST(PlaybackClockTest, PausedReportsAndFreezingStandStill)
{
    PlaybackClock paused = anchoredAt(20, 0);
    paused.update(20.4, false, 0.5, false, false);
    // The anchor is the predicted 20.5, not the reported 20.4, and later times add nothing to it.
    EXPECT_DOUBLE_EQ(paused.anchor, 20.5);
    EXPECT_DOUBLE_EQ(paused.positionAt(10), 20.5);

    PlaybackClock frozen = anchoredAt(0, 0);
    frozen.rate = 1.02;
    frozen.freeze(3);
    // Three seconds at rate 1.02 give 3.06. Freezing takes in the time run so far before it stops,
    // and keeps the rate.
    EXPECT_NEAR(frozen.anchor, 3.06, 1e-12);
    EXPECT_FALSE(frozen.playing);
    EXPECT_TRUE(frozen.initialized);
    EXPECT_DOUBLE_EQ(frozen.rate, 1.02);
    EXPECT_NEAR(frozen.positionAt(100), 3.06, 1e-12);
}
