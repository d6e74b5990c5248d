#include "SoftImage.h"

#include <QPainter>

#include <algorithm>

namespace vt::SoftImage {

namespace {

// Qt shares out a draw of more than about 96 rows.
constexpr int band = 64;

} // namespace

QSize renderedSize(const QSize& size)
{
    return {std::max(1, (size.width() + scaleDown - 1) / scaleDown),
            std::max(1, (size.height() + scaleDown - 1) / scaleDown)};
}

void drawScaledUp(QPainter& painter, const QSize& size, const QImage& image)
{
    if (size.isEmpty() || image.isNull()) {
        return;
    }
    const QRectF target(QPointF(0, 0), QSizeF(size));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool clipped = painter.hasClipping();
    const QRegion outer = clipped ? painter.clipRegion() : QRegion();
    for (int top = 0; top < size.height(); top += band) {
        const QRect strip(0, top, size.width(), std::min(band, size.height() - top));
        if (clipped) {
            painter.setClipRegion(outer.intersected(strip));
        } else {
            painter.setClipRect(strip);
        }
        painter.drawImage(target, image);
    }
    painter.restore();
}

} // namespace vt::SoftImage
