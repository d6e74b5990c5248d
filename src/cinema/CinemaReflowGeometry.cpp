/*
 * Computes where artwork, track text, controls and lyrics go for a given size. The collapsed and
 * expanded arrangements are worked out separately, and frames() mixes them linearly. The text and
 * controls heights come from the caller, who can measure the text at trackTextProposalWidth()
 * first. Lengths taken from what is left over are floored at 1, so small sizes give no negative
 * widths or heights.
 */
#include "CinemaReflowGeometry.h"

#include <algorithm>
#include <cmath>

namespace vt::CinemaReflowGeometry {

namespace {

// If the bounds cross, the upper one wins; a NaN passes through unchanged.
double clamp(double x, double lo, double hi)
{
    return std::min(std::max(x, lo), hi);
}

double lerp(double a, double b, double t)
{
    return a + t * (b - a);
}

double collapsedTextWidth(QSizeF size)
{
    // The 18 is the gap between artwork and text, and must match the text's x in
    // collapsedFrames().
    return std::max(contentWidth(size) - collapsedSide(size) - 18, 1.0);
}

} // namespace

double expandedSide(QSizeF size, bool controlsVisible)
{
    const double heightShare = controlsVisible ? 0.65 : 0.72;
    // At 1000 x 600 with controls the candidates are 340, 390 and 760, so the width decides: 340.
    return std::min({0.34 * size.width(), heightShare * size.height(), 760.0});
}

double collapsedSide(QSizeF size)
{
    return clamp(std::min(0.1 * size.width(), 0.15 * size.height()), 52, 140);
}

double contentWidth(QSizeF size)
{
    const double w = size.width();
    // The side margins are a tenth of the width, held to 28...54: a width of 1000 leaves 1000 -
    // 108 = 892.
    return clamp(w - 2 * clamp(0.1 * w, 28, 54), 1, 1320);
}

Frames expandedFrames(QSizeF size, bool controlsVisible, double metaHeight, double controlsHeight)
{
    const double w = size.width();
    const double h = size.height();
    const double side = expandedSide(size, controlsVisible);
    const double margin = clamp(0.045 * w, 38, 72);
    // At 1000 x 600 with side 340 this is max(45, 500 - 425) = 75, and the lyrics start at 75 +
    // 340 + 48 = 463.
    const double x = std::max(margin, w / 2 - 1.25 * side);
    const double topInset = std::max(0.035 * h, 28.0);
    // The column artwork, text and controls is centred, never above the inset.
    const double top = std::max(topInset, (h - (side + metaHeight + controlsHeight + 28)) / 2);
    const double gap = clamp(0.045 * w, 48, 100);
    return {
        QRectF(x, top, side, side),
        QRectF(x, top + side + 14, side, metaHeight),
        QRectF(x, top + side + metaHeight + 28, side, controlsHeight),
        QRectF(x + side + gap, topInset, std::max(w - x - side - gap - margin, 1.0), std::max(h - 2 * topInset, 1.0)),
    };
}

Frames collapsedFrames(QSizeF size, bool controlsVisible, double metaHeight, double controlsHeight)
{
    const double h = size.height();
    const double side = collapsedSide(size);
    // The taller of artwork and text sets the row's height, so neither rises above the top inset.
    // With side 90, text 50 and height 600 the bottom is 90 + 21 = 111.
    const double rowBottom = std::max(side, metaHeight) + std::max(0.025 * h, 21.0);
    const double width = contentWidth(size);
    const double x = (size.width() - width) / 2;
    const double lyricsTop = rowBottom + std::max(0.025 * h, 18.0);
    return {
        QRectF(x, rowBottom - side, side, side),
        // The title block shares its bottom edge with the artwork.
        QRectF(x + side + 18, rowBottom - metaHeight, collapsedTextWidth(size), metaHeight),
        // Parked just below the bottom edge, at the expanded width.
        QRectF(x, h, expandedSide(size, controlsVisible), controlsHeight),
        QRectF(x, lyricsTop, width, std::max(h - lyricsTop - std::max(0.045 * h, 36.0), 1.0)),
    };
}

Frames frames(QSizeF size, double expansion, bool controlsVisible, double metaHeight, double controlsHeight)
{
    // NaN is caught first because clamp() would let it through into every frame.
    const double t = std::isnan(expansion) ? 0 : clamp(expansion, 0, 1);
    const Frames collapsed = collapsedFrames(size, controlsVisible, metaHeight, controlsHeight);
    const Frames expanded = expandedFrames(size, controlsVisible, metaHeight, controlsHeight);
    Frames out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const QRectF& a = collapsed[i];
        const QRectF& b = expanded[i];
        out[i] = QRectF(lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t), lerp(a.width(), b.width(), t),
                        lerp(a.height(), b.height(), t));
    }
    return out;
}

double trackTextProposalWidth(QSizeF size, double expansion, bool controlsVisible)
{
    // Extrapolated outside 0...1 so the text is measured where it is headed,
    // but never at a width of nothing or less.
    const double e = std::isnan(expansion) ? 0 : expansion;
    // A blend of 1.1 between widths 784 and 340 gives 374 - 78.4 = 295.6.
    const double width = e * expandedSide(size, controlsVisible) + (1 - e) * collapsedTextWidth(size);
    // An infinite blend can still end as NaN here, and std::max would hand that on.
    return std::isnan(width) ? 1 : std::max(width, 1.0);
}

} // namespace vt::CinemaReflowGeometry
