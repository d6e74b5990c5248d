#include "KeptLayer.h"

#include "ImageAllocation.h"
#include "RasterTarget.h"

#include "core/Logging.h"

#include <QPainter>

#include <cmath>
#include <cstring>

namespace vt {

bool KeptLayer::fit(QSize size, qreal scale)
{
    const QSize pixels(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
    if (m_size == size && m_image.size() == pixels && m_image.devicePixelRatio() == scale) {
        return false;
    }
    m_size = size;
    static ImageAllocation allocation(vtRaster, "a still layer");
    m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    if (!pixels.isEmpty()) {
        // A null layer holds no tiles: it clears, marks and lays nothing.
        allocation.holds(m_image, pixels);
    }
    m_image.setDevicePixelRatio(scale);
    m_image.fill(Qt::transparent);
    const QSize count = tiles();
    m_ink.assign(size_t(count.width()) * size_t(count.height()), 0);
    m_inkedTiles = 0;
    m_runsStale = true;
    return true;
}

QRect KeptLayer::pixelsOf(const QRect& area) const
{
    const qreal scale = m_image.devicePixelRatio();
    return QRectF(QPointF(area.topLeft()) * scale, QSizeF(area.size()) * scale)
        .toAlignedRect()
        .intersected(m_image.rect());
}

void KeptLayer::clear(const QRegion& area)
{
    const qreal scale = m_image.devicePixelRatio();
    if (scale == std::floor(scale)) {
        uchar* bits = m_image.bits();
        const qsizetype stride = m_image.bytesPerLine();
        for (const QRect& part : area) {
            const QRect pixels = pixelsOf(part);
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                std::memset(bits + y * stride + pixels.left() * 4, 0, size_t(pixels.width()) * 4);
            }
        }
        return;
    }
    // Between whole pixels the painter decides which pixels a part covers,
    // as it does for the paint that follows.
    QPainter painter(&m_image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setClipRegion(area);
    painter.fillRect(area.boundingRect(), Qt::transparent);
}

QRect KeptLayer::tile(int column, int row) const
{
    return QRect(column * tileWidth, row * tileHeight, tileWidth, tileHeight).intersected(m_image.rect());
}

bool KeptLayer::tileInked(int column, int row) const
{
    const QRect pixels = tile(column, row);
    const uchar* bits = m_image.constBits();
    const qsizetype stride = m_image.bytesPerLine();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(bits + y * stride) + pixels.left();
        quint32 inked = 0;
        for (int x = 0; x < pixels.width(); ++x) {
            inked |= line[x];
        }
        if (inked) {
            return true;
        }
    }
    return false;
}

void KeptLayer::markInk(const QRegion& area)
{
    if (m_ink.empty()) {
        return;
    }
    const int across = tiles().width();
    for (const QRect& part : area) {
        const QRect pixels = pixelsOf(part).adjusted(-1, -1, 1, 1).intersected(m_image.rect());
        if (pixels.isEmpty()) {
            continue;
        }
        for (int row = pixels.top() / tileHeight; row <= pixels.bottom() / tileHeight; ++row) {
            for (int column = pixels.left() / tileWidth; column <= pixels.right() / tileWidth; ++column) {
                quint8& flag = m_ink[size_t(row) * size_t(across) + size_t(column)];
                const quint8 inked = tileInked(column, row);
                m_inkedTiles += int(inked) - int(flag);
                flag = inked;
            }
        }
    }
    m_runsStale = true;
}

const std::vector<QRect>& KeptLayer::runs() const
{
    if (!m_runsStale) {
        return m_runs;
    }
    m_runsStale = false;
    m_runs.clear();
    const QSize count = tiles();
    for (int row = 0; row < count.height(); ++row) {
        const quint8* flags = m_ink.data() + size_t(row) * size_t(count.width());
        for (int column = 0; column < count.width();) {
            if (!flags[column]) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < count.width() && flags[column]) {
                ++column;
            }
            const QRect run = tile(first, row).united(tile(column - 1, row));
            // A run straight under the last one of the same span joins it.
            if (!m_runs.empty() && m_runs.back().left() == run.left() && m_runs.back().right() == run.right()
                && m_runs.back().bottom() + 1 == run.top()) {
                m_runs.back().setBottom(run.bottom());
            } else {
                m_runs.push_back(run);
            }
        }
    }
    return m_runs;
}

void KeptLayer::lay(const RasterTarget& target, QPoint at) const
{
    if (m_inkedTiles > 0) {
        target.lay(target.offset + at, m_image, runs());
    }
}

void KeptLayer::draw(QPainter& painter, QPoint at) const
{
    // Through a painter the layer goes whole: tiles drawn one by one at a
    // pixel ratio between whole numbers would each be resampled.
    if (m_inkedTiles > 0) {
        painter.drawImage(QPointF(at), m_image);
    }
}

} // namespace vt
