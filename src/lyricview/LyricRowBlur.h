#pragma once

#include <QImage>
#include <QRect>

namespace vt {

class GaussianBlur;

// The blurred variants of a lyric row's image. A row's glyphs cover only
// part of its image; past the blur's reach around them the picture stays
// clear, so only that part is blurred.
namespace LyricRowBlur {

// The pixels of an image that are not clear.
QRect ink(const QImage& image);

// `sharp` blurred into `variant`, an image of its size and format, whose
// pixels are all written; `ink` is ink(sharp).
void blurAroundInk(QImage& variant, const QImage& sharp, const QRect& ink, GaussianBlur& blur);

} // namespace LyricRowBlur

} // namespace vt
