#include "LyricBoundarySchedule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vt::LyricBoundarySchedule {

namespace {

constexpr double idlePoll = 0.033;
constexpr double shortest = 0.016;
constexpr double longest = 0.25;

} // namespace

double delay(const QList<LyricLine>& lines, double position)
{
    // A line without a start counts as starting at -1.
    const bool startAhead = std::any_of(lines.begin(), lines.end(),
                                        [&](const LyricLine& line) { return line.start.value_or(-1) > position; });
    if (!startAhead) {
        return idlePoll;
    }
    double next = std::numeric_limits<double>::infinity();
    for (const LyricLine& line : lines) {
        for (const auto& boundary : {line.start, line.end}) {
            if (boundary && *boundary > position) {
                next = std::min(next, *boundary);
            }
        }
    }
    return delayUntil(next, position);
}

double delayUntil(double next, double position)
{
    if (!std::isfinite(next)) {
        return idlePoll;
    }
    return std::clamp(next - position, shortest, longest);
}

int wholeMilliseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0) {
        return 0;
    }
    // A sleep of a whole number of milliseconds would land on the boundary
    // itself, where a rounding error in the position may still read the
    // moment before it: such a sleep takes one millisecond more.
    return int(std::ceil(seconds * 1000.0 + 1e-6));
}

} // namespace vt::LyricBoundarySchedule
