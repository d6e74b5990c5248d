/*
 * Turns time into progress for animations, by cubic Bézier easing over a share of a duration or by
 * a damped spring over elapsed time. The functions keep no state between calls except the two
 * easing curves, built once on first use.
 */
#include "MotionCurve.h"

#include <QEasingCurve>
#include <QPointF>

#include <cmath>
#include <numbers>

namespace vt::MotionCurve {

namespace {

QEasingCurve cubic(QPointF first, QPointF second)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(first, second, QPointF(1, 1));
    return curve;
}

double along(const QEasingCurve& curve, double t)
{
    // Written as a negation so that NaN gives 0 too.
    if (!(t > 0)) {
        return 0;
    }
    return t >= 1 ? 1 : curve.valueForProgress(t);
}

} // namespace

double easeInOut(double t)
{
    static const QEasingCurve curve = cubic(QPointF(0.42, 0), QPointF(0.58, 1));
    return along(curve, t);
}

double easeOut(double t)
{
    static const QEasingCurve curve = cubic(QPointF(0, 0), QPointF(0.58, 1));
    return along(curve, t);
}

// `response` must not be zero, as it divides.
double spring(double elapsed, double response, double dampingFraction)
{
    if (!(elapsed > 0)) {
        return 0;
    }
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = dampingFraction;
    const double decay = std::exp(-zeta * omega * elapsed);
    // Without this branch a fraction of 1 would make `damped` zero and the last line divide by it.
    if (zeta >= 1) {
        return 1 - decay * (1 + omega * elapsed);
    }
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 - decay * (std::cos(damped * elapsed) + zeta * omega / damped * std::sin(damped * elapsed));
}

double springSettleTime(double response, double dampingFraction)
{
    const double omega = 2 * std::numbers::pi / response;
    // Solves exp(-fraction * omega * t) = 0.001 for t. A response of 0.5 and a fraction of 0.8
    // give 6.908 / (0.8 * 12.57), about 0.69 seconds.
    if (dampingFraction < 1) {
        // The decaying envelope bounds the oscillation.
        return -std::log(0.001) / (dampingFraction * omega);
    }
    // Without overshoot the approach is monotonic: the first time within reach.
    double t = 0;
    // Steps by a two-hundredth of the response; a fraction of 1 stops after about 1.47 responses.
    while (1 - spring(t, response, dampingFraction) > 0.001) {
        t += response / 200;
    }
    return t;
}

} // namespace vt::MotionCurve
