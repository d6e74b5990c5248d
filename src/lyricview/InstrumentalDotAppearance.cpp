/*
 * Pure functions that lead from a playback position to a dot's look: progress() gives the gap's
 * fraction, stage() one dot's share of it, and state() eases that share.
 */
#include "InstrumentalDotAppearance.h"

#include <algorithm>
#include <cmath>

namespace vt::InstrumentalDotAppearance {

namespace {

double smoothstep(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

} // namespace

State state(double stage, bool active, bool reduceMotion)
{
    const double x = !std::isfinite(stage) || stage < 0 ? 0.0 : std::min(stage, 1.0);
    if (!active) {
        return State{0.75, 0.25, 0, 0};
    }
    const double fill = smoothstep(x / 0.6);
    // Both branches give 1.05 at 0.7, so the swell settles to 1 without a jump.
    const double size = x < 0.7 ? 0.75 + 0.3 * smoothstep(x / 0.7) : 1.05 - 0.05 * smoothstep((x - 0.7) / 0.3);
    const double rise = x < 0.85 ? smoothstep(x / 0.85) : 1 - smoothstep((x - 0.85) / 0.15);
    return State{reduceMotion ? 0.75 : size, 0.35 + 0.65 * fill, reduceMotion ? 0.0 : -0.12 * rise, fill};
}

double stage(int index, double progress)
{
    // At progress 0.5, dot 0 is clamped to 1, dot 1 is at 0.5 and dot 2 still at 0.
    return std::clamp((progress - 0.3 * index) / 0.4, 0.0, 1.0);
}

double progress(double position, double start, double end)
{
    if (!std::isfinite(position) || !std::isfinite(start) || !std::isfinite(end) || !(start < end)) {
        return 0;
    }
    return std::clamp((position - start) / (end - start), 0.0, 1.0);
}

} // namespace vt::InstrumentalDotAppearance
