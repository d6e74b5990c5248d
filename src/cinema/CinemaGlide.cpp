/*
 * Holds a value that moves along a tween as advance() is called with the time.
 */
#include "CinemaGlide.h"

namespace vt {

CinemaGlide::CinemaGlide(double duration, double value)
    : m_curve(TweenCurve::easeInOut(duration)), m_value(value), m_target(value)
{
}

void CinemaGlide::jump(double value)
{
    m_value = value;
    m_target = value;
    m_tween.reset();
}

void CinemaGlide::glide(double target, double now)
{
    m_target = target;
    // Starting from the current value keeps a glide redirected midway from jumping.
    m_tween = Tween{m_value, target, now, m_curve};
}

bool CinemaGlide::advance(double now)
{
    if (!m_tween) {
        return false;
    }
    m_value = m_tween->value(now);
    if (m_tween->isFinished(now)) {
        // Lands exactly on the target, whatever the curve's rounding.
        m_value = m_target;
        m_tween.reset();
    }
    return true;
}

} // namespace vt
