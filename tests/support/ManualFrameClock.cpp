/*
 * Moves frame time by hand; a step of any length yields at most one frame, whatever the refresh
 * rate.
 */
#include "ManualFrameClock.h"

namespace vt::test {

ManualFrameClock::ManualFrameClock(double start, QObject* parent) : FrameClock(parent), m_now(start)
{
}

void ManualFrameClock::advance(double seconds)
{
    m_now += seconds;
    if (isTicking()) {
        ++m_frames;
        deliverFrame(m_now);
    }
}

} // namespace vt::test
