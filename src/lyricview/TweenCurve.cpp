/*
 * Builds timing curves and evaluates them, and lets a tween turn elapsed time into a value between
 * two ends. Each factory stores a kind and a duration, and progress() checks the duration before
 * it looks at the kind.
 */
#include "TweenCurve.h"

#include "core/MotionCurve.h"

#include <algorithm>

namespace vt {

TweenCurve TweenCurve::immediate()
{
    return {};
}

TweenCurve TweenCurve::easeInOut(double duration)
{
    TweenCurve curve;
    curve.m_kind = Kind::easeInOut;
    curve.m_duration = std::max(duration, 0.0);
    return curve;
}

TweenCurve TweenCurve::easeOut(double duration)
{
    TweenCurve curve = easeInOut(duration);
    curve.m_kind = Kind::easeOut;
    return curve;
}

TweenCurve TweenCurve::spring(double response, double damping)
{
    TweenCurve curve;
    curve.m_kind = Kind::spring;
    curve.m_response = response;
    curve.m_damping = damping;
    // A spring has no set length, so the settle time serves as its duration, after which progress
    // is held at exactly 1.
    curve.m_duration = MotionCurve::springSettleTime(response, damping);
    return curve;
}

double TweenCurve::progress(double elapsed) const
{
    // Written as a negation so that a NaN elapsed time also counts as finished. A zero duration
    // ends here from the first instant, before the divisions below.
    if (!(elapsed < m_duration)) {
        return 1;
    }
    switch (m_kind) {
    case Kind::immediate:
        break;
    case Kind::easeInOut:
        return MotionCurve::easeInOut(elapsed / m_duration);
    case Kind::easeOut:
        return MotionCurve::easeOut(elapsed / m_duration);
    case Kind::spring:
        return MotionCurve::spring(elapsed, m_response, m_damping);
    }
    return 1;
}

double Tween::value(double now) const
{
    // From 10 to 20 at progress 0.25 this gives 12.5; a spring whose progress passes 1 carries the
    // value beyond `to` for a while.
    return from + (to - from) * curve.progress(now - start);
}

} // namespace vt
