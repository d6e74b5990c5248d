#pragma once

namespace vt {

// The look of one instrumental dot at a fill stage from 0 to 1.
namespace InstrumentalDotAppearance {

struct State {
    double scale = 0.75;
    double opacity = 0.25;
    // In units of the font size; negative is up.
    double lift = 0;
    // 0 to 1.
    double glow = 0;

    friend bool operator==(const State&, const State&) = default;
};

State state(double stage, bool active, bool reduceMotion);

// The stage of dot `index` (0, 1, 2) for the gap's progress: each fills over
// 40 % of the gap, starting 30 % after the one before.
double stage(int index, double progress);

// How far `position` is through the gap from `start` to `end`, 0 to 1; 0 for
// a gap that is not a finite, forward interval.
double progress(double position, double start, double end);

} // namespace InstrumentalDotAppearance

} // namespace vt
