#pragma once

#include <QRectF>
#include <QSizeF>

namespace vt {

// The player panel's frame arithmetic, in Qt's screen coordinates (y down).
namespace PlayerWindowGeometry {

inline constexpr double minimumSide = 220;

// Which sides of the frame a resize moves.
enum Edge { left = 1, top = 2, right = 4, bottom = 8 };

// Moves and, where needed, shrinks `frame` into the visible area. Keeping
// the centre shrinks it symmetrically about a centre inside the area, unless
// that would leave it under `minimum` in a dimension the area can hold: then,
// as for a centre outside it, the frame's size is clamped to the area and its
// position clamped into it.
QRectF constrained(const QRectF& frame, const QRectF& visible, bool preservingCenter, double minimum = minimumSide);

// The square that ends a resize in the artwork-only state: the side is the
// new width when the width changed at least as much as the height, else the
// new height, and never under `minimum`; the top-left corner stays.
QRectF squared(const QSizeF& startSize, const QRectF& frame, double minimum = minimumSide);

// The frame a grip drag gives: `edges` follow the pointer's movement `delta`
// from the press; about the centre, the opposite sides move the other way.
// Neither side goes under `minimum`; a side held at the minimum keeps the
// edge that does not move (or the centre) in place.
QRectF resized(const QRectF& start, int edges, QPointF delta, bool aboutCenter, double minimum = minimumSide);

} // namespace PlayerWindowGeometry

} // namespace vt
