#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace vt {

inline double interpolate(double from, double to, double fraction)
{
    return from + (to - from) * fraction;
}

// The two stops of a black-to-clear mask gradient, in fractions of the
// fragment's width: opaque left of `start`, clear right of `end`.
struct MaskLocations {
    double start = 1;
    double end = 1;

    friend bool operator==(const MaskLocations&, const MaskLocations&) = default;
};

inline MaskLocations interpolate(const MaskLocations& from, const MaskLocations& to, double fraction)
{
    return {interpolate(from.start, to.start, fraction), interpolate(from.end, to.end, fraction)};
}

// Evenly spaced values over [begin, begin + duration], linear between
// samples and held at both ends (before its begin a track shows its first
// value, after its end its last).
template <class T>
struct KeyframeTrack {
    std::vector<T> values;
    double begin = minimumBegin;
    double duration = 0.001;

    // A track never begins at exactly 0.
    static constexpr double minimumBegin = 0.000001;

    static double beginTime(double start)
    {
        return std::isfinite(start) ? std::max(start, minimumBegin) : minimumBegin;
    }

    bool isEmpty() const { return values.empty(); }

    T valueAt(double time) const
    {
        if (values.empty()) {
            return T{};
        }
        double progress = (time - begin) / duration;
        if (!(progress > 0)) {
            return values.front();
        }
        if (progress >= 1) {
            return values.back();
        }
        const double at = progress * double(values.size() - 1);
        const size_t index = size_t(at);
        if (index + 1 >= values.size()) {
            return values.back();
        }
        return interpolate(values[index], values[index + 1], at - double(index));
    }
};

} // namespace vt
