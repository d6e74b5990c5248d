/*
 * Fades a 32-bit layer in place, one device pixel row at a time. A row's centre gives an opacity,
 * rounded to a weight from 0 to 255 that scales its pixels. Full rows are skipped before
 * scanLine(), so a layer without faded rows is not detached from images sharing its data.
 */
#include "EdgeFade.h"

#include "raster/PackedPixel.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vt::EdgeFade {

double opacity(qreal y, qreal stop, qreal height)
{
    // The negated tests catch NaN too, which then means no fade.
    if (!(stop > 0) || !(height > 0)) {
        return 1;
    }
    const double t = y / height;
    const double rise = t < stop ? t / stop : 1;
    const double fall = t > 1 - stop ? (1 - t) / stop : 1;
    // With stop 0.1 and height 200, y = 10 gives t = 0.05 and opacity 0.5; beyond either edge the
    // clamp gives 0.
    return std::clamp(std::min(rise, fall), 0.0, 1.0);
}

quint32 weight(int y, qreal stop, qreal height, qreal scale)
{
    return quint32(std::lround(opacity((y + 0.5) / scale, stop, height) * 255));
}

bool apply(QImage& layer, const QRect& area, qreal stop, qreal height)
{
    const QRect pixels = area.intersected(layer.rect());
    if (pixels.isEmpty() || layer.depth() != 32) {
        return false;
    }
    bool faded = false;
    const qreal scale = layer.devicePixelRatio();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const quint32 alpha = weight(y, stop, height, scale);
        if (alpha == 255) {
            continue;
        }
        faded = true;
        auto* row = reinterpret_cast<quint32*>(layer.scanLine(y)) + pixels.left();
        if (alpha == 0) {
            std::memset(row, 0, size_t(pixels.width()) * sizeof(quint32));
            continue;
        }
        // Most of a column's pixels between and beside its lines are clear.
        for (int x = 0; x < pixels.width(); ++x) {
            if (row[x]) {
                row[x] = PackedPixel::scaled(row[x], alpha);
            }
        }
    }
    return faded;
}

} // namespace vt::EdgeFade
