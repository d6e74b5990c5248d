#pragma once

#include <limits>

namespace vt {

// The song position between reports: `anchor` was true at `sampledAt` and
// advances at `rate` while `playing`. Instants are monotonic clock seconds.
struct PlaybackClock {
    static constexpr double distantPast = -std::numeric_limits<double>::infinity();

    bool initialized = false;
    double anchor = 0;
    double sampledAt = distantPast;
    double rate = 1;
    bool playing = false;

    // The position at `instant`; meaningful once initialized.
    double positionAt(double instant) const;

    // Takes a report's position. `reset` re-anchors as on a new track;
    // `seek` re-anchors after a seek the user asked for. Answers whether this
    // was a jump that observers should follow. A position that is not finite
    // leaves the clock as it was.
    bool update(double position, bool reportPlaying, double now, bool reset, bool seek);

    // Stands still at the position reached by `now`.
    void freeze(double now);

private:
    double predictedAt(double instant) const;
};

} // namespace vt
