#pragma once

#include <QImage>

#include <optional>

namespace vt::BlurredArtworkTexture {

// Side of the texture in pixels.
inline constexpr int side = 128;
// Deviation of the blur on the texture.
inline constexpr double blurRadius = 12;

// The cover squeezed into a 128 × 128 texture, resaturated by `saturation`
// (the background palette's rule) and blurred with clamped edges; none for
// an empty image.
std::optional<QImage> make(const QImage& image, double saturation);

} // namespace vt::BlurredArtworkTexture
