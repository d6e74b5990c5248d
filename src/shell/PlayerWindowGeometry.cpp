/*
 * Stateless arithmetic for the panel's frame: fitting it into a visible area, squaring it after a
 * resize and applying a grip drag. The functions only return rectangles; moving the window is left
 * to the caller. A drag is solved for each axis separately by the same helper.
 */
#include "PlayerWindowGeometry.h"

#include <algorithm>
#include <cmath>

namespace vt::PlayerWindowGeometry {

namespace {

QRectF clamped(const QRectF& frame, const QRectF& visible)
{
    const double w = std::min(visible.width(), frame.width());
    const double h = std::min(visible.height(), frame.height());
    // The size is cut first, so the far limit cannot fall before the near one. In an area from 0
    // to 1000, a frame at 900 with width 300 moves to 700.
    const double x = std::min(visible.right() - w, std::max(frame.left(), visible.left()));
    const double y = std::min(visible.bottom() - h, std::max(frame.top(), visible.top()));
    return {x, y, w, h};
}

// One axis of a grip drag: the start's low edge and length, whether the low
// and high edges move, the movement along the axis.
std::pair<double, double> axis(double low, double length, bool movesLow, bool movesHigh, double delta, bool aboutCenter,
                               double minimum)
{
    if (!movesLow && !movesHigh) {
        return {low, length};
    }
    // Outward movement counts as growth: dragging the low edge by -10 grows the length by 10.
    const double grow = movesHigh ? delta : -delta;
    if (aboutCenter) {
        // Both edges move, so growth counts twice: low 100, length 300 and growth 20 give length
        // 340 from 80.
        const double size = std::max(length + 2 * grow, minimum);
        return {low + (length - size) / 2, size};
    }
    const double size = std::max(length + grow, minimum);
    // The opposite edge stays put even at the minimum: low 100, length 300, low edge dragged by
    // +200, minimum 220 gives 220 from 180, still ending at 400.
    return {movesLow ? low + length - size : low, size};
}

} // namespace

QRectF constrained(const QRectF& frame, const QRectF& visible, bool preservingCenter, double minimum)
{
    const QPointF c = frame.center();
    // A centre outside the area would make the widths below zero or negative, so such a frame goes
    // to the plain clamp.
    const bool inside =
        c.x() >= visible.left() && c.x() < visible.right() && c.y() >= visible.top() && c.y() < visible.bottom();
    if (preservingCenter && inside) {
        // Twice the distance to the nearer edge is the widest fit about this centre: centre 900 in
        // 0 to 1000 allows 200.
        const double w = std::min(2 * std::min(visible.right() - c.x(), c.x() - visible.left()), frame.width());
        const double h = std::min(2 * std::min(visible.bottom() - c.y(), c.y() - visible.top()), frame.height());
        // Near an edge the centred frame can be a sliver; the plain clamp
        // keeps the panel usable when the area has room for the minimum.
        const bool tooNarrow = w < minimum && visible.width() >= minimum && frame.width() >= minimum;
        const bool tooShort = h < minimum && visible.height() >= minimum && frame.height() >= minimum;
        if (!tooNarrow && !tooShort) {
            return {c.x() - w / 2, c.y() - h / 2, w, h};
        }
    }
    return clamped(frame, visible);
}

QRectF squared(const QSizeF& startSize, const QRectF& frame, double minimum)
{
    const double dw = std::abs(frame.width() - startSize.width());
    const double dh = std::abs(frame.height() - startSize.height());
    // The side that changed more decides, width on a tie: 640 x 440 dragged to 700 x 450 becomes
    // 700 square.
    const double side = std::max(dw >= dh ? frame.width() : frame.height(), minimum);
    return {frame.topLeft(), QSizeF(side, side)};
}

QRectF resized(const QRectF& start, int edges, QPointF delta, bool aboutCenter, double minimum)
{
    const auto [x, w] = axis(start.left(), start.width(), edges & left, edges & right, delta.x(), aboutCenter, minimum);
    const auto [y, h] = axis(start.top(), start.height(), edges & top, edges & bottom, delta.y(), aboutCenter, minimum);
    return {x, y, w, h};
}

} // namespace vt::PlayerWindowGeometry
