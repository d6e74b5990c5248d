#pragma once

#include "core/MusicSnapshot.h"

#include <optional>

namespace vt {

// Keeps a report that vanished for a moment (one failed read) on screen for
// up to 3 seconds. Times are monotonic seconds (vt::Clock::now()), so a step
// of the wall clock cannot stretch or cut the gap.
struct PlaybackReportContinuity {
    static constexpr double retention = 3.0;

    // When the reports started to be missing.
    std::optional<double> missingSince;

    // Called when a refresh found no report: whether to keep showing `previous`.
    bool retainMissing(const std::optional<MusicSnapshot>& previous, double now);
};

} // namespace vt
