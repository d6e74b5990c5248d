#pragma once

namespace vt::MotionCurve {

// The share (0 to 1) of a change after `t`, the share of its duration.
// Ease-in-out is the cubic (0.42, 0, 0.58, 1), ease-out (0, 0, 0.58, 1).
double easeInOut(double t);
double easeOut(double t);

// The share of a damped spring `elapsed` seconds after it started, from its
// response (seconds per cycle) and damping fraction (below 1 it overshoots).
double spring(double elapsed, double response, double dampingFraction);
// When the spring is within a thousandth of its target for good.
double springSettleTime(double response, double dampingFraction);

} // namespace vt::MotionCurve
