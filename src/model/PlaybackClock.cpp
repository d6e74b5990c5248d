/*
 * Estimates the song position between reports by running forward from an anchor. Each update()
 * either re-anchors at the report or, for small differences, keeps the estimate and adjusts its
 * speed.
 */
#include "PlaybackClock.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

constexpr double jumpThreshold = 1.25;
constexpr double minimumRate = 0.92;
constexpr double maximumRate = 1.08;

// Elapsed time that is negative or not a number counts as none.
double elapsed(double from, double to)
{
    const double difference = to - from;
    return difference > 0 ? difference : 0;
}

} // namespace

double PlaybackClock::predictedAt(double instant) const
{
    return anchor + (playing ? elapsed(sampledAt, instant) * rate : 0);
}

double PlaybackClock::positionAt(double instant) const
{
    return predictedAt(instant);
}

bool PlaybackClock::update(double position, bool reportPlaying, double now, bool reset, bool seek)
{
    if (!std::isfinite(position)) {
        return false;
    }
    const bool reanchor = reset || !initialized;
    bool jump = false;
    if (reanchor || seek) {
        anchor = std::max(position, 0.0);
        rate = 1;
        // A first report or a reset is no jump, even when it is also a seek.
        jump = seek && !reanchor;
    } else {
        const double predicted = predictedAt(now);
        const double drift = position - predicted;
        if (std::abs(drift) > jumpThreshold) {
            anchor = std::max(position, 0.0);
            rate = 1;
            jump = true;
        } else {
            // Never step backwards inside the band: only the speed changes.
            anchor = predicted;
            // Half the drift goes into the speed: 0.1 ahead gives 1.05, 0.1 behind gives 0.95, and
            // a drift of 1 is held at 1.08.
            rate = std::clamp(1 + 0.5 * drift, minimumRate, maximumRate);
        }
    }
    sampledAt = now;
    playing = reportPlaying;
    initialized = true;
    return jump;
}

void PlaybackClock::freeze(double now)
{
    // Must come first: the prediction still needs the old sample time and playing flag.
    anchor = predictedAt(now);
    sampledAt = now;
    playing = false;
}

} // namespace vt
