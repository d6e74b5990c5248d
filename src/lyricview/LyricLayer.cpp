#include "LyricLayer.h"

#include "EdgeFade.h"

#include "core/Logging.h"
#include "raster/ImageAllocation.h"
#include "raster/RasterTarget.h"

#include <QLinearGradient>
#include <QPainter>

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

void LyricLayer::setApart(bool apart, const QRect& all)
{
    if (apart != m_apart) {
        m_apart = apart;
        m_stale |= all;
        m_movedApart = QRegion();
    }
}

QRegion LyricLayer::movedApart(const QRegion& moving)
{
    const QRegion stale = moving | m_movedApart;
    m_movedApart = moving;
    return stale;
}

void LyricLayer::refresh(const Column& column, const QRect& area, const Rows& rows)
{
    if (m_layer.fit(column.size, column.scale)) {
        m_stale = QRect(QPoint(0, 0), column.size);
    }
    // The words moving in a sung line can lie on two of its rows, apart:
    // a few parts are painted each on its own, more as one.
    const QRegion stale = onWholePixels(m_stale & area, column.scale);
    const auto parts = stale.rectCount() <= 4 ? std::vector<QRect>(stale.begin(), stale.end())
                                              : std::vector<QRect>{stale.boundingRect()};
    for (const QRect& part : parts) {
        if (render(m_layer.image(), column, part, rows, &m_layer)) {
            m_stale -= part;
        }
    }
}

QRegion LyricLayer::onWholePixels(const QRegion& area, qreal scale)
{
    // Between whole pixel ratios a part's edge can halve a pixel, which the
    // clear, the clip and the fade then each give to a part of their own
    // choosing; grown to the points whose edges are whole pixels, no pixel
    // is shared.
    int step = 1;
    while (step <= 8 && std::abs(step * scale - std::round(step * scale)) > 1e-9) {
        ++step;
    }
    if (step == 1 || step > 8) {
        return area;
    }
    const auto down = [step](int value) { return int(std::floor(qreal(value) / step)) * step; };
    const auto up = [step](int value) { return int(std::ceil(qreal(value) / step)) * step; };
    QRegion grown;
    for (const QRect& part : area) {
        grown |= QRect(QPoint(down(part.left()), down(part.top())),
                       QPoint(up(part.right() + 1) - 1, up(part.bottom() + 1) - 1));
    }
    return grown;
}

void LyricLayer::paintFresh(QPainter& target, const Column& column, const QRect& area, const Rows& rows)
{
    fit(m_scratch, column);
    render(m_scratch, column, area, rows);
    draw(target, m_scratch, column, area);
}

void LyricLayer::draw(QPainter& target, const Column& column, const QRect& area) const
{
    if (column.fadeStop) {
        m_layer.drawPart(target, area);
    }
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

bool LyricLayer::render(QImage& image, const Column& column, const QRect& dirty, const Rows& rows, KeptLayer* kept)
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
    if (whole && kept) {
        kept->clear(dirty);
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
        // The kept layer's own pixels, at a whole pixel ratio, take kept
        // pictures laid straight in.
        std::optional<RasterTarget> target;
        if (kept && whole) {
            target = RasterTarget{&image, QPoint(0, 0), QRegion(pixels.intersected(image.rect()))};
        }
        painted = rows(painter, dirty, target ? &*target : nullptr);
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
    if (!kept) {
        if (whole) {
            EdgeFade::apply(image, pixels, *stop, height);
        }
        return true;
    }
    if (!whole) {
        const QRect all = QRectF(QPointF(dirty.topLeft()) * scale, QSizeF(dirty.size()) * scale).toAlignedRect();
        kept->markInk(all, {all});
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
    kept->markInk(pixels, reached);
    kept->dimInk(pixels, [&](const QRect& run) { return EdgeFade::apply(image, run, *stop, height); });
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

void LyricLayer::lay(const RasterTarget& target) const
{
    m_layer.lay(target, {});
}

} // namespace vt
