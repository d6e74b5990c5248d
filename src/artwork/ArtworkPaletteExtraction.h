#pragma once

#include "core/ArtworkPalette.h"

#include <QColor>
#include <QImage>

namespace vt::ArtworkPaletteExtraction {

// The palette of a cover from a coarse grid of at most 55 × 55 pixels grouped
// into 512 colour buckets: a dark base, a second colour and a vivid accent,
// each capped in brightness so light text stays readable. Grey covers give
// greys; a cover without usable pixels gives ArtworkPalette::fallback().
ArtworkPalette extract(const QImage& image);

// The colour with its HSB brightness held within 0.1...maximumBrightness;
// nearly grey colours (saturation below 0.1) become plain grey.
QColor displayColor(const QColor& color, double maximumBrightness);

} // namespace vt::ArtworkPaletteExtraction
