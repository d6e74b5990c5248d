#pragma once

#include <QImage>
#include <QSize>

class QPainter;

namespace vt::SoftImage {

// Soft content is rendered at this fraction of the target's side.
inline constexpr int scaleDown = 4;

// The rendered size for a target of `size`, at least 1 × 1.
QSize renderedSize(const QSize& size);

// Draws a small rendered image scaled up smoothly over `size` from the
// painter's origin. The draw goes in bands of rows: Qt hands a large scaled
// draw to its thread pool, whose hand-over costs more processor time than
// the blending it shares out for a picture this soft.
void drawScaledUp(QPainter& painter, const QSize& size, const QImage& image);

} // namespace vt::SoftImage
