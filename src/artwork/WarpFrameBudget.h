#pragma once

#include <optional>

namespace vt {

// Where the warp's next frame is rendered. Inside the frame tick a frame
// costs only its pixel work; on the worker it costs two thread wake-ups and
// a turn of the event loop besides, which at the sizes the background uses
// is more than the work. So a frame is rendered in the tick while its cost
// fits `budget`, and on the worker once it would not, so the background
// never holds the main thread for long. The cost is predicted per pixel
// (a resize changes it at once) from the frames rendered so far on either
// thread: both the last frame's and a moving average must fit, so one slow
// frame sends the next away at once, and a run of cheap ones brings them
// back. With no frame measured yet the worker renders.
class WarpFrameBudget {
public:
    // Seconds of the main thread a frame may take: a small share of a frame
    // at 60 or 144 frames a second.
    static constexpr double budget = 0.001;
    // The newest frame's weight in the moving average.
    static constexpr double weight = 0.125;

    // One rendered frame of `pixels` pixels took `seconds`.
    void record(double seconds, double pixels);
    // The larger of the last frame's and the average's cost for a frame of
    // `pixels` pixels; none before any frame was measured.
    std::optional<double> predicted(double pixels) const;
    bool fitsInline(double pixels) const;

private:
    std::optional<double> m_average;
    double m_last = 0;
};

} // namespace vt
