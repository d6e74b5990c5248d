/*
 * Keeps the set of held keys and the time of each key's last release; a press counts as physical
 * if its key is not held and was not released just before.
 */
#include "X11KeyRepeat.h"

namespace vt {

bool X11KeyRepeat::press(quint32 code, quint64 timestamp, bool flaggedRepeat)
{
    if (code == 0) {
        return !flaggedRepeat;
    }
    if (flaggedRepeat || m_held.contains(code)) {
        // A flagged repeat may be the first event seen for a key, as after clear(). Marking it
        // held lets later unflagged repeats be recognised.
        m_held.insert(code);
        return false;
    }
    m_held.insert(code);
    // After a release at 1000, a press at 1002 is a repeat and one at 1004 a physical press. The
    // unsigned 32-bit difference stays right when the clock wraps between the two.
    const auto released = m_released.constFind(code);
    // The server's clock is 32 bits of milliseconds and wraps.
    const bool paired = timestamp != 0 && released != m_released.cend() && *released != 0
        && quint32(timestamp - *released) <= pairGapMs;
    return !paired;
}

void X11KeyRepeat::release(quint32 code, quint64 timestamp, bool flaggedRepeat)
{
    if (code == 0 || flaggedRepeat) {
        return;
    }
    m_held.remove(code);
    m_released.insert(code, timestamp);
}

void X11KeyRepeat::clear()
{
    m_held.clear();
    m_released.clear();
}

} // namespace vt
