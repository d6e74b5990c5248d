/*
 * Turns each measured frame into a cost per pixel, which predicted() scales to a frame's size and
 * fitsInline() holds against the budget.
 */
#include "WarpFrameBudget.h"

#include <algorithm>
#include <cmath>

namespace vt {

void WarpFrameBudget::record(double seconds, double pixels)
{
    // The negated test also refuses a NaN pixel count, which would otherwise stay in the average
    // for good.
    if (!(pixels > 0) || !std::isfinite(seconds)) {
        return;
    }
    m_last = std::max(0.0, seconds) / pixels;
    // An average of 8 and a new cost of 16 give 8 + 0.125 × 8 = 9.
    m_average = m_average ? *m_average + weight * (m_last - *m_average) : m_last;
}

std::optional<double> WarpFrameBudget::predicted(double pixels) const
{
    if (!m_average) {
        return std::nullopt;
    }
    return std::max(*m_average, m_last) * std::max(0.0, pixels);
}

bool WarpFrameBudget::fitsInline(double pixels) const
{
    const std::optional<double> cost = predicted(pixels);
    return cost && *cost <= budget;
}

} // namespace vt
