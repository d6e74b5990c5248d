#include "KeptLayer.h"

#include "ImageAllocation.h"
#include "RasterTarget.h"
#include "WideLoops.h"

#include "core/Logging.h"

#include <QPainter>

#include <algorithm>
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
        // The tiles without ink are clear already.
        uchar* bits = m_image.bits();
        const qsizetype stride = m_image.bytesPerLine();
        for (const QRect& part : area) {
            forEachInkedRun(pixelsOf(part), [&](const QRect& run) {
                for (int y = run.top(); y <= run.bottom(); ++y) {
                    std::memset(bits + y * stride + run.left() * 4, 0, size_t(run.width()) * 4);
                }
            });
        }
        return;
    }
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
    // A whole row of the tile or'ed together, four pixels a step; a search
    // stopping at the first ink goes one by one. Read through one pointer:
    // on a glide many tiles are looked at on every frame, and a call for
    // each tile's row cost more than its pixels.
    const uchar* bits = m_image.constBits();
    const qsizetype stride = m_image.bytesPerLine();
    const QRect pixels = tile(column, row);
    const int count = pixels.width();
    // Switched off, the wide steps take no pixels and the portable ones all.
    const int wideCount = WideLoops::enabled() ? count : 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(bits + y * stride) + pixels.left();
        __m128i wide = _mm_setzero_si128();
        int x = 0;
        for (; x + 4 <= wideCount; x += 4) {
            wide = _mm_or_si128(wide, _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x)));
        }
        quint32 inked = quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(wide, _mm_setzero_si128()))) != 0xffffu;
        for (; x < count; ++x) {
            inked |= line[x];
        }
        if (inked) {
            return true;
        }
    }
    return false;
}

void KeptLayer::setTile(int column, int row, bool inked)
{
    setFlag(m_ink[size_t(row) * size_t(tiles().width()) + size_t(column)], inked);
}

void KeptLayer::setFlag(quint8& flag, bool inked)
{
    m_inkedTiles += int(inked) - int(flag);
    m_runsStale = m_runsStale || flag != quint8(inked);
    flag = quint8(inked);
}

void KeptLayer::markInk(const QRegion& area)
{
    for (const QRect& part : area) {
        // The painter may reach a pixel past a part placed between pixels.
        const QRect pixels = pixelsOf(part).adjusted(-1, -1, 1, 1).intersected(m_image.rect());
        markInk(pixels, {pixels});
    }
}

void KeptLayer::markInk(const QRect& pixels, const std::vector<QRect>& painted)
{
    const QRect area = pixels.intersected(m_image.rect());
    if (area.isEmpty() || m_ink.empty()) {
        return;
    }
    const int across = tiles().width();
    std::vector<QRect> band;
    for (int row = area.top() / tileHeight; row <= area.bottom() / tileHeight; ++row) {
        const QRect tiles = tile(0, row);
        band.clear();
        for (const QRect& rect : painted) {
            if (rect.top() <= tiles.bottom() && rect.bottom() >= tiles.top()) {
                band.push_back(rect);
            }
        }
        for (int column = area.left() / tileWidth; column <= area.right() / tileWidth; ++column) {
            const QRect pixels = tile(column, row);
            // Every tile the part touches is looked at whole, its pixels
            // outside the part may hold ink too; one inside it that nothing
            // painted into was cleared.
            const bool inside = area.contains(pixels);
            const bool reached = std::any_of(band.begin(), band.end(), [&](const QRect& rect) {
                return rect.left() <= pixels.right() && rect.right() >= pixels.left();
            });
            setFlag(m_ink[size_t(row) * size_t(across) + size_t(column)],
                    (!inside || reached) && tileInked(column, row));
        }
    }
}

QRegion KeptLayer::ink() const
{
    QRegion ink;
    for (const QRect& run : runs()) {
        ink |= run;
    }
    return ink;
}

const std::vector<QRect>& KeptLayer::runs() const
{
    if (!m_runsStale) {
        return m_runs;
    }
    m_runsStale = false;
    m_runs.clear();
    forEachInkedRun(m_image.rect(), [&](const QRect& run) {
        // A run straight under the last one of the same span joins it.
        if (!m_runs.empty() && m_runs.back().left() == run.left() && m_runs.back().right() == run.right()
            && m_runs.back().bottom() + 1 == run.top()) {
            m_runs.back().setBottom(run.bottom());
        } else {
            m_runs.push_back(run);
        }
    });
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

void KeptLayer::drawPart(QPainter& painter, const QRect& area) const
{
    if (m_inkedTiles == 0 || area.isEmpty()) {
        return;
    }
    const qreal scale = m_image.devicePixelRatio();
    const QRectF source(area.x() * scale, area.y() * scale, area.width() * scale, area.height() * scale);
    painter.drawImage(QRectF(area), m_image, source);
}

} // namespace vt
