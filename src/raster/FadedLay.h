#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <span>

namespace vt {

struct RasterTarget;

// Laying a kept picture at an opacity straight into pixels, as the painter
// draws it there at that opacity: a kept row fading in or out costs only
// its own pixels.
namespace FadedLay {

// Whether kept pictures are laid straight in where they can be; switched
// off, their owners draw them through the painter, whose pixels the lay
// matches. Tests and benchmarks switch in process.
bool enabled();
void setEnabled(bool on);

// The weight, out of 255, that the painter gives a picture drawn at
// `opacity`.
int weight(qreal opacity);

// Lays the part `part` (its own coordinates) of a premultiplied image at
// `opacity`, the image's origin at `at` (target pixels), within the
// target's region, as a painter does drawing it in SourceOver.
void lay(const RasterTarget& target, QPoint at, const QImage& over, const QRect& part, qreal opacity);

// A weight out of 255 for each row of target pixels from `top`; rows it
// does not cover are not laid.
struct RowMask {
    int top = 0;
    std::span<const quint8> weights;
};

// The same, each row then scaled by the mask's weight, as a picture laid at
// `opacity` into a clear layer that is then masked row by row and laid over
// the target: a layer's fade without the layer.
void lay(const RasterTarget& target, QPoint at, const QImage& over, const QRect& part, qreal opacity,
         const RowMask& mask);

// The same, each column further masked as a painter masks it in
// DestinationIn with a linear gradient from opaque at `from` to clear at
// `to` (the image's pixels, across), as a sweep's soft edge is drawn.
void layFading(const RasterTarget& target, QPoint at, const QImage& over, const QRect& part, qreal opacity, qreal from,
               qreal to);

} // namespace FadedLay

} // namespace vt
