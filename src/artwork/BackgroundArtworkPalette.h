#pragma once

#include "core/ArtworkPalette.h"

#include <QColor>
#include <QImage>

namespace vt::BackgroundArtworkPalette {

// The palette the backgrounds draw with: the darkest quarter of the cover,
// the quarter farthest from its dominant hue, and a bright accent in that
// hue. Starts from ArtworkPaletteExtraction::extract and gives that result
// when the cover has no saturated pixels.
ArtworkPalette extract(const QImage& image);

// The colour with its saturation multiplied by the boost (1...8; 4 when the
// amount is not finite), capped at 1; hue, brightness and alpha stay.
QColor saturate(const QColor& color, double amount);

// The boost that `amount` stands for: 4 when not finite, else 1...8.
double saturationFactor(double amount);

// Every pixel of a 32-bit image (RGB32 or ARGB32 premultiplied) saturated by
// the same rule, in place.
void saturate(QImage& image, double amount);

} // namespace vt::BackgroundArtworkPalette
