/*
 * Turns elapsed time into progress from 0 to 1 along a linear, cubic Bézier or spring curve, which
 * a Tween applies to a pair of values. The factories fix the shape and the duration, and
 * progress() evaluates them without keeping any state, so times may be asked for in any order.
 */
#include "LyricMotionCurve.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// One coordinate of a Bézier curve whose end points are fixed at 0 and 1; p1 and p2 are its
// control values.
double cubic(double t, double p1, double p2)
{
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

double cubicSlope(double t, double p1, double p2)
{
    const double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

// The curve parameter whose x is `x`: Newton steps, bisection where the
// slope is too flat for them.
double solveX(double x, double x1, double x2)
{
    // For easeInOut at x = 0.25 the first step moves t from 0.25 to about 0.225, where y is about
    // 0.13.
    double t = x;
    for (int step = 0; step < 8; ++step) {
        const double error = cubic(t, x1, x2) - x;
        if (std::abs(error) < 1e-7) {
            return t;
        }
        const double slope = cubicSlope(t, x1, x2);
        if (std::abs(slope) < 1e-6) {
            break;
        }
        t = std::clamp(t - error / slope, 0.0, 1.0);
    }
    // Halving works because x rises with t as long as x1 and x2 lie within 0 and 1. easeOut can
    // need it near the start, where its slope is 0.
    double low = 0;
    double high = 1;
    t = x;
    for (int step = 0; step < 40; ++step) {
        const double value = cubic(t, x1, x2);
        if (std::abs(value - x) < 1e-7) {
            break;
        }
        (value < x ? low : high) = t;
        t = (low + high) / 2;
    }
    return t;
}

constexpr double pi = 3.14159265358979323846;

} // namespace

LyricMotionCurve LyricMotionCurve::linear(double duration)
{
    LyricMotionCurve curve;
    curve.m_duration = std::max(duration, 0.0);
    return curve;
}

LyricMotionCurve LyricMotionCurve::easeInOut(double duration)
{
    LyricMotionCurve curve = linear(duration);
    curve.m_kind = Kind::cubic;
    curve.m_x1 = 0.42;
    curve.m_y1 = 0;
    curve.m_x2 = 0.58;
    curve.m_y2 = 1;
    return curve;
}

LyricMotionCurve LyricMotionCurve::easeOut(double duration)
{
    LyricMotionCurve curve = linear(duration);
    curve.m_kind = Kind::cubic;
    curve.m_x1 = 0;
    curve.m_y1 = 0;
    curve.m_x2 = 0.58;
    curve.m_y2 = 1;
    return curve;
}

LyricMotionCurve LyricMotionCurve::spring(double response, double damping)
{
    LyricMotionCurve curve;
    curve.m_kind = Kind::spring;
    curve.m_omega = 2 * pi / std::max(response, 0.001);
    curve.m_damping = std::clamp(damping, 0.01, 1.0);
    // The envelope of the step response falls below a thousandth of the
    // distance from here on.
    const double decay = curve.m_damping * curve.m_omega;
    // `spread` is the amplitude of the cosine and sine sum in progress(). Full damping is kept
    // apart, as it would divide by zero. Response 0.5 and damping 0.8 give a spread of 1.67 and a
    // duration of about 0.74.
    const double spread = curve.m_damping < 1 ? 1 / std::sqrt(1 - curve.m_damping * curve.m_damping) : 1;
    curve.m_duration = std::log(1000 * spread * (curve.m_damping < 1 ? 1 : 1 + curve.m_omega)) / decay;
    return curve;
}

double LyricMotionCurve::progress(double elapsed) const
{
    // Tested first and in this form, so that a zero duration at elapsed 0 or a NaN gives 1 and the
    // divisions below never see a zero duration.
    if (!(elapsed < m_duration)) {
        return 1;
    }
    if (elapsed <= 0) {
        return 0;
    }
    switch (m_kind) {
    case Kind::linear:
        return elapsed / m_duration;
    case Kind::cubic:
        return cubic(solveX(elapsed / m_duration, m_x1, m_x2), m_y1, m_y2);
    case Kind::spring: {
        const double decay = m_damping * m_omega;
        const double envelope = std::exp(-decay * elapsed);
        if (m_damping >= 1) {
            return 1 - envelope * (1 + m_omega * elapsed);
        }
        const double damped = m_omega * std::sqrt(1 - m_damping * m_damping);
        // Below full damping this passes 1 before settling: damping 0.8 peaks near 1.015. The sine
        // term makes the motion start at rest.
        return 1 - envelope * (std::cos(damped * elapsed) + decay / damped * std::sin(damped * elapsed));
    }
    }
    return 1;
}

double Tween::value(double now) const
{
    // Holds `from` until `start`. With a spring the value can run past `to`, so callers can't take
    // the two as bounds.
    return from + (to - from) * curve.progress(now - start);
}

} // namespace vt
