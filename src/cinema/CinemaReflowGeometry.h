#pragma once

#include <QRectF>
#include <QSizeF>

#include <array>

namespace vt {

// The lyrics layout's four frames between its collapsed form (small artwork
// with the track text beside it, lyrics below, controls parked under the
// bottom edge) and its expanded form (large artwork with the text and the
// controls under it, lyrics in a column on the right). Origin top-left, y down.
namespace CinemaReflowGeometry {

// The layout's blocks, in the order of `Frames`.
enum Block { artwork = 0, trackText = 1, controls = 2, lyrics = 3 };
using Frames = std::array<QRectF, 4>;

// 0 gives the collapsed frames, 1 the expanded ones, values between the
// linear mix; the blend is clamped to 0...1 and a NaN counts as 0.
Frames frames(QSizeF size, double expansion, bool controlsVisible, double metaHeight, double controlsHeight);
Frames expandedFrames(QSizeF size, bool controlsVisible, double metaHeight, double controlsHeight);
Frames collapsedFrames(QSizeF size, bool controlsVisible, double metaHeight, double controlsHeight);

// The expanded artwork side, also the width of the controls in both forms.
double expandedSide(QSizeF size, bool controlsVisible);
// The collapsed artwork side.
double collapsedSide(QSizeF size);
// The collapsed content column's width, at most 1320.
double contentWidth(QSizeF size);
// The width the track text is measured at: the blend of its two widths,
// never below 1 (a blend outside 0...1 extrapolates; NaN counts as 0).
double trackTextProposalWidth(QSizeF size, double expansion, bool controlsVisible);

} // namespace CinemaReflowGeometry

} // namespace vt
