#include "LyricLayer.h"

#include "EdgeFade.h"

#include "core/Logging.h"
#include "raster/ImageAllocation.h"
#include "raster/RasterTarget.h"
#include "raster/WideLoops.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vt {

QRegion LyricLayer::moved(bool whole, const QRegion& moving, const QRect& all)
{
    const QRegion stale = whole || m_movedAsAWhole ? QRegion(all) : moving | m_movedOnTheirOwn;
    m_movedAsAWhole = whole;
    m_movedOnTheirOwn = whole ? QRegion() : moving;
    return stale;
}

void LyricLayer::refresh(const Column& column, const QRect& area, const Rows& rows)
{
    if (fit(m_layer, column)) {
        m_stale = QRect(QPoint(0, 0), column.size);
        const QSize tiles = inkTiles();
        m_ink.assign(size_t(tiles.width()) * size_t(tiles.height()), 1);
    }
    // The words moving in a sung line can lie on two of its rows, apart:
    // a few parts are painted each on its own, more as one.
    const QRegion stale = m_stale & area;
    const auto parts = stale.rectCount() <= 4 ? std::vector<QRect>(stale.begin(), stale.end())
                                              : std::vector<QRect>{stale.boundingRect()};
    for (const QRect& part : parts) {
        if (render(m_layer, column, part, rows, this)) {
            m_stale -= part;
        }
    }
}

void LyricLayer::paintFresh(QPainter& target, const Column& column, const QRect& area, const Rows& rows)
{
    fit(m_scratch, column);
    render(m_scratch, column, area, rows);
    draw(target, m_scratch, column, area);
}

void LyricLayer::draw(QPainter& target, const Column& column, const QRect& area) const
{
    draw(target, m_layer, column, area);
}

bool LyricLayer::fit(QImage& image, const Column& column)
{
    const QSize pixels(int(std::ceil(column.size.width() * column.scale)),
                       int(std::ceil(column.size.height() * column.scale)));
    if (image.size() == pixels && image.devicePixelRatio() == column.scale) {
        return false;
    }
    static ImageAllocation allocation(vtLyricview, "a lyric layer");
    image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // A null layer renders and draws nothing; the next frame tries again.
    allocation.holds(image, pixels);
    image.setDevicePixelRatio(column.scale);
    return true;
}

bool LyricLayer::render(QImage& image, const Column& column, const QRect& dirty, const Rows& rows, LyricLayer* ink)
{
    const auto& stop = column.fadeStop;
    if (!stop || dirty.isEmpty() || image.isNull()) {
        return false;
    }
    // At a whole pixel ratio the dirty area is whole device pixels, so the
    // clear and the fade are done here; a gradient fill through the painter
    // costs many times the work.
    const qreal scale = image.devicePixelRatio();
    const bool whole = scale == std::floor(scale);
    const QRect pixels(QPoint(int(dirty.x() * scale), int(dirty.y() * scale)),
                       QSize(int(dirty.width() * scale), int(dirty.height() * scale)));
    if (whole && ink) {
        ink->clearInked(pixels);
    } else if (whole) {
        const QRect clear = pixels.intersected(image.rect());
        for (int y = clear.top(); y <= clear.bottom(); ++y) {
            std::memset(image.scanLine(y) + clear.left() * 4, 0, size_t(clear.width()) * 4);
        }
    }
    const int height = column.size.height();
    std::vector<QRectF> painted;
    {
        QPainter painter(&image);
        if (!whole) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(dirty, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        painter.setClipRect(dirty);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painted = rows(painter, dirty);
        if (!whole) {
            // The edge fade as a mask over the whole column.
            QLinearGradient fade(0, 0, 0, height);
            fade.setColorAt(0, Qt::transparent);
            fade.setColorAt(*stop, Qt::black);
            fade.setColorAt(1 - *stop, Qt::black);
            fade.setColorAt(1, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            painter.fillRect(dirty, fade);
        }
    }
    if (!ink) {
        if (whole) {
            EdgeFade::apply(image, pixels, *stop, height);
        }
        return true;
    }
    if (!whole) {
        const QRect all = QRectF(QPointF(dirty.topLeft()) * scale, QSizeF(dirty.size()) * scale).toAlignedRect();
        ink->markInk(all, {all});
        return true;
    }
    // Searched before the fade, which only takes ink away: the fade then
    // touches only the inked tiles, and the search looks again at those it
    // dimmed.
    std::vector<QRect> reached;
    reached.reserve(painted.size());
    for (const QRectF& area : painted) {
        // A row placed between pixels is sampled one pixel past its edge.
        const QRect rect = QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect().adjusted(-1, -1, 1, 1);
        if (rect.intersects(pixels)) {
            reached.push_back(rect);
        }
    }
    ink->markInk(pixels, reached);
    ink->fadeInked(pixels, *stop, height);
    return true;
}

void LyricLayer::draw(QPainter& target, const QImage& image, const Column& column, const QRect& area)
{
    if (image.isNull() || area.isEmpty() || !column.fadeStop) {
        return;
    }
    const qreal scale = image.devicePixelRatio();
    const QRectF source(area.x() * scale, area.y() * scale, area.width() * scale, area.height() * scale);
    target.drawImage(QRectF(area), image, source);
}

template <class Use>
void LyricLayer::forEachInkedRun(const QRect& pixels, Use&& use) const
{
    const QRect area = pixels.intersected(m_layer.rect());
    if (area.isEmpty() || m_ink.empty()) {
        return;
    }
    const int across = inkTiles().width();
    const int last = area.right() / inkTileWidth;
    for (int row = area.top() / inkTileHeight; row <= area.bottom() / inkTileHeight; ++row) {
        const quint8* flags = m_ink.data() + size_t(row) * size_t(across);
        for (int column = area.left() / inkTileWidth; column <= last;) {
            if (!flags[column]) {
                ++column;
                continue;
            }
            const int first = column;
            while (column <= last && flags[column]) {
                ++column;
            }
            use(tile(first, row).united(tile(column - 1, row)).intersected(area));
        }
    }
}

QRect LyricLayer::tile(int column, int row) const
{
    return QRect(column * inkTileWidth, row * inkTileHeight, inkTileWidth, inkTileHeight).intersected(m_layer.rect());
}

void LyricLayer::clearInked(const QRect& pixels)
{
    uchar* bits = m_layer.bits();
    const qsizetype stride = m_layer.bytesPerLine();
    forEachInkedRun(pixels, [&](const QRect& run) {
        for (int y = run.top(); y <= run.bottom(); ++y) {
            std::memset(bits + y * stride + run.left() * 4, 0, size_t(run.width()) * 4);
        }
    });
}

void LyricLayer::fadeInked(const QRect& pixels, qreal stop, qreal height)
{
    std::vector<QRect> faded;
    forEachInkedRun(pixels, [&](const QRect& run) {
        if (EdgeFade::apply(m_layer, run, stop, height)) {
            faded.push_back(run);
        }
    });
    // The fade may have taken all of a tile's ink away.
    const int across = inkTiles().width();
    for (const QRect& run : faded) {
        const int row = run.top() / inkTileHeight;
        for (int column = run.left() / inkTileWidth; column <= run.right() / inkTileWidth; ++column) {
            m_ink[size_t(row) * size_t(across) + size_t(column)] = tileInked(column, row);
        }
    }
}

bool LyricLayer::tileInked(int column, int row) const
{
    // A whole row of the tile or'ed together, four pixels a step; a search
    // stopping at the first ink goes one by one. Read through one pointer:
    // on a glide many tiles are looked at on every frame, and a call for
    // each tile's row cost more than its pixels.
    const uchar* bits = m_layer.constBits();
    const qsizetype stride = m_layer.bytesPerLine();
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

void LyricLayer::markInk(const QRect& pixels, const std::vector<QRect>& painted)
{
    const int across = inkTiles().width();
    const QRect area = pixels.intersected(m_layer.rect());
    if (area.isEmpty() || m_ink.empty()) {
        return;
    }
    std::vector<QRect> band;
    for (int row = area.top() / inkTileHeight; row <= area.bottom() / inkTileHeight; ++row) {
        const QRect tiles = tile(0, row);
        band.clear();
        for (const QRect& rect : painted) {
            if (rect.top() <= tiles.bottom() && rect.bottom() >= tiles.top()) {
                band.push_back(rect);
            }
        }
        for (int column = area.left() / inkTileWidth; column <= area.right() / inkTileWidth; ++column) {
            const QRect pixels = tile(column, row);
            // Every tile the part touches is looked at whole, its pixels
            // outside the part may hold ink too; one inside it that nothing
            // painted into was cleared.
            const bool inside = area.contains(pixels);
            const bool reached = std::any_of(band.begin(), band.end(), [&](const QRect& rect) {
                return rect.left() <= pixels.right() && rect.right() >= pixels.left();
            });
            m_ink[size_t(row) * size_t(across) + size_t(column)] = (!inside || reached) && tileInked(column, row);
        }
    }
}

void LyricLayer::lay(const RasterTarget& target) const
{
    forEachInkedRun(m_layer.rect(), [&](const QRect& run) { target.lay(target.offset, m_layer, run); });
}

} // namespace vt
