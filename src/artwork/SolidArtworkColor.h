#pragma once

#include <QColor>
#include <QImage>

#include <optional>

namespace vt::SolidArtworkColor {

// One strong colour of the cover for the solid background: the strongest hue
// that covers at least 3 % of the opaque pixels, lifted to a brightness of at
// least 0.65; else the most frequent colour cell; else the brand blue.
QColor extract(const std::optional<QImage>& image);

// The colour darkened by the dim amount (0...1; 0.15 when not finite), opaque.
QColor dimmed(const QColor& color, double amount);

} // namespace vt::SolidArtworkColor
