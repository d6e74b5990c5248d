/*
 * Checks motion curves as plain functions of elapsed seconds: the cubic eases against points
 * worked out by hand, the spring by its overshoot and settling time, and a tween that maps a curve
 * onto a range of values.
 */
#include "lyricview/LyricMotionCurve.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vt;

TEST(MotionCurveTest, CubicCurvesMatchTheirControlPoints)
{
    const LyricMotionCurve inOut = LyricMotionCurve::easeInOut(0.5);
    EXPECT_DOUBLE_EQ(inOut.progress(0), 0);
    EXPECT_NEAR(inOut.progress(0.25), 0.5, 1e-6) << "symmetric about its middle";
    // Even motion would have covered 0.1 of the way after 0.05 s of 0.5 s; the curve must have
    // covered less than half of that.
    EXPECT_LT(inOut.progress(0.05), 0.1 * 0.5) << "starts slowly";
    EXPECT_DOUBLE_EQ(inOut.progress(0.5), 1);
    EXPECT_TRUE(inOut.isFinished(0.5));

    const LyricMotionCurve out = LyricMotionCurve::easeOut(1);
    EXPECT_GT(out.progress(0.1), 0.1) << "starts at speed";
    EXPECT_NEAR(out.progress(1 - 1e-9), 1, 1e-6);
    // A point of the curve itself: x and y at the parameter 0.3.
    const double t = 0.3;
    // The control points are (0, 0) and (0.58, 1), so the first adds nothing to either sum. At 0.3
    // this gives x = 0.13662 and y = 0.216.
    const double x = 3 * (1 - t) * t * t * 0.58 + t * t * t;
    const double y = 3 * (1 - t) * t * t + t * t * t;
    EXPECT_NEAR(out.progress(x), y, 1e-6);
}

TEST(MotionCurveTest, SpringIsTheDampedResponseAndSettles)
{
    const LyricMotionCurve spring = LyricMotionCurve::spring(0.42, 0.92);
    EXPECT_DOUBLE_EQ(spring.progress(0), 0);
    // Lightly underdamped: it overshoots by well under a percent.
    double peak = 0;
    for (double at = 0; at < spring.duration(); at += 0.001) {
        peak = std::max(peak, spring.progress(at));
    }
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(peak, 1.01);
    EXPECT_GT(spring.progress(0.21), 0.8) << "most of the way after half its response";
    EXPECT_GT(spring.duration(), 0.4);
    EXPECT_LT(spring.duration(), 0.8);
    EXPECT_NEAR(spring.progress(spring.duration() - 1e-6), 1, 1e-3);
    EXPECT_DOUBLE_EQ(spring.progress(spring.duration()), 1);

    // Runs from 10 to 20, starting at 100 s and lasting 0.3 s. Before its start it holds 10, and
    // halfway, at 100.15 s, the symmetric curve gives 15.
    const Tween tween{10, 20, 100, LyricMotionCurve::easeInOut(0.3)};
    EXPECT_DOUBLE_EQ(tween.value(99), 10);
    EXPECT_NEAR(tween.value(100.15), 15, 1e-4);
    EXPECT_DOUBLE_EQ(tween.value(100.3), 20);
}
