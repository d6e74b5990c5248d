#pragma once

#include <QHash>
#include <QSet>
#include <QtGlobal>

namespace vt {

// Tells the physical presses of a key from the repeats of one held down. An
// X server repeats a held key either as presses alone (the keyboard's
// detectable auto-repeat) or as release and press pairs made at one instant,
// and Qt flags only some of either as repeats. Keys go by the keyboard's own
// codes and times by the server's milliseconds; a key made up by the
// application (code 0) or an event without a time (0) is taken at its word.
class X11KeyRepeat {
public:
    // A release and the press the server makes with it are this close.
    static constexpr quint32 pairGapMs = 3;

    // Answers whether the press is a physical one; a repeat keeps the key held.
    bool press(quint32 code, quint64 timestamp, bool flaggedRepeat);
    void release(quint32 code, quint64 timestamp, bool flaggedRepeat);
    // A key released while another window has the keyboard is never seen
    // released: forget every key when the keyboard goes.
    void clear();

private:
    QSet<quint32> m_held;
    // The time of each key's last release.
    QHash<quint32, quint64> m_released;
};

} // namespace vt
