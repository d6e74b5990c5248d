/*
 * Checks tweens, which carry a value from one number to another from a start time along a curve,
 * and the spring curve, whose duration follows from its parameters.
 */
#include "lyricview/TweenCurve.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vt;

TEST(TweenCurveTest, CubicTweensRunForTheirDuration)
{
    const Tween tween{10, 20, 4, TweenCurve::easeInOut(0.5)};
    EXPECT_DOUBLE_EQ(tween.value(3), 10);
    // The tween starts at 4 and lasts 0.5, so 4.25 is its middle and gives the mean of 10 and 20.
    EXPECT_NEAR(tween.value(4.25), 15, 1e-3) << "symmetric about its middle";
    EXPECT_LT(tween.value(4.05), 10.3) << "starts slowly";
    EXPECT_DOUBLE_EQ(tween.value(4.5), 20);
    EXPECT_TRUE(tween.isFinished(4.5));
    EXPECT_FALSE(tween.isFinished(4.49));

    const Tween out{0, 1, 0, TweenCurve::easeOut(0.12)};
    // 0.012 is a tenth of the duration, where a linear curve would give just 0.1.
    EXPECT_GT(out.value(0.012), 0.1) << "starts at speed";
    EXPECT_DOUBLE_EQ(Tween({3, 4, 0, TweenCurve::immediate()}).value(0), 4);
}

TEST(TweenCurveTest, SpringGlidesSettleByThemselves)
{
    const TweenCurve spring = TweenCurve::spring(0.42, 0.92);
    EXPECT_GT(spring.duration(), 0.4);
    EXPECT_LT(spring.duration(), 0.8);
    double peak = 0;
    // Steps of 1 ms are fine enough to catch the overshoot, which must stay below 1%.
    for (double at = 0; at < spring.duration(); at += 0.001) {
        peak = std::max(peak, spring.progress(at));
    }
    EXPECT_GT(peak, 1.0) << "lightly underdamped";
    EXPECT_LT(peak, 1.01);
    // Just before its end the spring is already within 0.001 of 1, so the exact 1 at the end
    // causes no visible jump.
    EXPECT_NEAR(spring.progress(spring.duration() - 1e-6), 1, 1e-3);
    EXPECT_DOUBLE_EQ(spring.progress(spring.duration()), 1);
}
