#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace vt::CoverImage {

// A cover's bytes as an image, within the image reader's allocation limit:
// a cover that claims huge dimensions is refused before any memory is taken,
// and a refused or broken image is nothing. Every cover comes out in a
// 32-bit format (RGB32, or ARGB32 premultiplied when it has alpha), so no
// scaling, sampling or painting ever meets an indexed image whose pixels
// point past its colour table. Blocking; any thread.
std::optional<QImage> decode(const QByteArray& bytes);

} // namespace vt::CoverImage
