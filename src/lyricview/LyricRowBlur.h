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

// The part of `sharp` a blur reaches from `ink`, ink(sharp): past it the
// blurred picture stays clear.
QRect reachedBy(const QImage& sharp, const QRect& ink, const GaussianBlur& blur);

// The part `part` of `sharp` blurred into `variant`, an image of the part's
// size and the picture's format, whose pixels are all written: where `part`
// is reachedBy(), what blurring the whole picture gives there.
void blurPart(QImage& variant, const QImage& sharp, const QRect& part, GaussianBlur& blur);

} // namespace LyricRowBlur

} // namespace vt
