/*
 * Samples the easing and spring curves of MotionCurve and checks their shape: where they start and
 * end, that easings clamp and rise strictly, and that springs keep to 1 once their own settle time
 * has passed.
 */
#include "core/MotionCurve.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vt;

TEST(MotionCurveTest, EasingsRunFromZeroToOne)
{
    for (auto curve : {&MotionCurve::easeInOut, &MotionCurve::easeOut}) {
        EXPECT_DOUBLE_EQ(curve(-1), 0);
        EXPECT_DOUBLE_EQ(curve(0), 0);
        EXPECT_DOUBLE_EQ(curve(1), 1);
        EXPECT_DOUBLE_EQ(curve(2), 1);
        // NaN is neither below 0 nor above 1, so range checks alone would let it through.
        EXPECT_DOUBLE_EQ(curve(std::nan("")), 0);
        double last = 0;
        for (double t = 0.05; t < 1; t += 0.05) {
            EXPECT_GT(curve(t), last);
            last = curve(t);
        }
    }
    // Ease-in-out is symmetric about its middle; ease-out is ahead of linear.
    EXPECT_NEAR(MotionCurve::easeInOut(0.5), 0.5, 1e-3);
    EXPECT_NEAR(MotionCurve::easeInOut(0.25) + MotionCurve::easeInOut(0.75), 1, 1e-3);
    EXPECT_LT(MotionCurve::easeInOut(0.2), 0.2);
    EXPECT_GT(MotionCurve::easeOut(0.2), 0.3);
}

TEST(MotionCurveTest, SpringsSettleWhereTheySay)
{
    for (double damping : {0.5, 0.8, 1.0, 1.5}) {
        SCOPED_TRACE(damping);
        const double settle = MotionCurve::springSettleTime(0.22, damping);
        EXPECT_GT(settle, 0.05);
        EXPECT_LT(settle, 2);
        for (double t = settle; t < settle + 1; t += 0.01) {
            // The tolerance is slightly wider than 0.001, so a spring right at the edge of such a
            // band still passes at the first sample.
            EXPECT_NEAR(MotionCurve::spring(t, 0.22, damping), 1, 1.01e-3);
        }
        EXPECT_DOUBLE_EQ(MotionCurve::spring(0, 0.22, damping), 0);
    }
    // Under-damped springs overshoot; critically damped ones do not.
    EXPECT_GT(MotionCurve::spring(0.18, 0.22, 0.5), 1);
    for (double t = 0; t < 1; t += 0.01) {
        EXPECT_LE(MotionCurve::spring(t, 0.22, 1.0), 1);
    }
}
