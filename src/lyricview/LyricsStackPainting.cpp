#include "LyricsStack.h"

#include "EdgeFade.h"
#include "LyricViewHost.h"

#include "artwork/RasterTarget.h"
#include "model/LyricMotion.h"
#include "platform/FrameClock.h"
#include "platform/WindowVisibility.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vt {

namespace {

using Row = LyricsDocument::Row;


} // namespace

void LyricsStack::updateRowTargets(Cause cause)
{
    m_looks.aim(m_document,
                {m_shownActive, m_timing.singing(), m_hovered, m_timing.finished(), m_host.lyrics().kind,
                 reduceMotion(), m_documentRevision},
                cause, m_host.effectiveLyricsAnimation(), now());
}

double LyricsStack::rowOpacity(int index) const
{
    return m_looks.opacity(index, now());
}

double LyricsStack::rowBlur(int index) const
{
    return m_looks.blur(index, now());
}

bool LyricsStack::isTicking() const
{
    return m_frames->isActive();
}

bool LyricsStack::movesAsAWhole() const
{
    return m_scroller.isGliding() || m_looks.isTweening(now());
}

LyricLiveRows::Placed LyricsStack::rowsOnTheirOwnClock() const
{
    if (!m_visibility->isVisible() || !m_host.widgetVisible()) {
        return {};
    }
    return m_liveRows.onTheirOwnClock(m_document, m_timing.singing(), scrollOffset(), reduceMotion());
}

void LyricsStack::updateFrames()
{
    m_frames->setActive(
        movesAsAWhole()
        || !LyricLiveRows::area(rowsOnTheirOwnClock(), m_document.metrics.fontSize).intersected(rect()).isEmpty());
}

void LyricsStack::frame(double frameTime)
{
    m_frameTime = frameTime;
    m_looks.dropFinished(now());
    m_scroller.settle(frameTime);
    // Only the rows that move by their own clock repaint while the column
    // stands still; the frame after a move ends paints its last state.
    const bool whole = movesAsAWhole();
    const QRegion moving = whole ? QRegion(rect())
                                 : (m_liveRows.takeChanged(rowsOnTheirOwnClock(), m_timing.singing(),
                                                           m_document.metrics.fontSize, liveLook())
                                    & rect());
    if (whole || m_movedAsAWhole) {
        invalidate();
    } else {
        invalidate(moving | m_movedOnTheirOwn);
    }
    m_movedAsAWhole = whole;
    m_movedOnTheirOwn = whole ? QRegion() : moving;
    updateFrames();
}

PlaybackSyncedLine& LyricsStack::syncedLine(const LyricLine& line, int index, qreal fontSize)
{
    return m_liveRows.wordLine(line, fontSize, isSung(index), liveLook());
}

LyricLiveRows::Look LyricsStack::liveLook() const
{
    return {now(), devicePixelRatioF(), reduceMotion(), !m_visibility->isVisible()};
}

const QImage& LyricsStack::rowImage(const Row& row, double blur, qreal& margin)
{
    LyricRowImages::Words words;
    if (row.kind == Row::Kind::words) {
        const LyricsAnimation style = m_host.effectiveLyricsAnimation();
        words.style = int(style);
        // Only the soft style rests an inactive line's words where they came
        // to; in the others a line once sung looks as it did before, and its
        // image still holds.
        if (style == LyricsAnimation::soft) {
            words.settled = LyricMotion::settledPosition(row.line, m_host.interpolatedPosition());
        }
    }
    return m_images.image(
        row, devicePixelRatioF(), words, blur,
        [&](QPainter& painter, const QRectF& content) {
            syncedLine(row.line, row.index, row.fontSize).paint(painter, content, now());
        },
        margin);
}

void LyricsStack::paintRow(QPainter& painter, const Row& row, const QRectF& frame, double at)
{
    const qreal f = m_document.metrics.fontSize;
    qreal margin = 0;
    switch (row.kind) {
    case Row::Kind::message:
    case Row::Kind::credit: {
        const QImage& image = rowImage(row, 0, margin);
        painter.setOpacity(row.kind == Row::Kind::message ? 0.72 : 0.62);
        drawImageAt(painter, frame.topLeft() - QPointF(margin, margin), image);
        break;
    }
    case Row::Kind::intro:
    case Row::Kind::dots:
        painter.setOpacity(rowOpacity(row.index));
        m_liveRows.paintDots(painter, row, frame, f, isSung(row.index), reduceMotion());
        break;
    case Row::Kind::words:
        if (isSung(row.index)) {
            painter.setOpacity(rowOpacity(row.index));
            syncedLine(row.line, row.index, row.fontSize).paint(painter, frame, at);
            break;
        }
        [[fallthrough]];
    case Row::Kind::text: {
        const QImage& image = rowImage(row, rowBlur(row.index), margin);
        painter.setOpacity(rowOpacity(row.index));
        drawImageAt(painter, frame.topLeft() - QPointF(margin, margin), image);
        break;
    }
    }
    painter.setOpacity(1);
}

void LyricsStack::paintColumn(QPainter& target, double at, std::optional<QRect> area)
{
    // Painted afresh into an image of its own, so the layer's state is left
    // as it is.
    const QRect dirty = area ? area->intersected(rect()) : rect();
    fitLayer(m_scratch);
    renderLayer(m_scratch, at, dirty);
    drawLayer(target, m_scratch, dirty);
}

bool LyricsStack::renderLayer(QImage& layer, double at, const QRect& dirty)
{
    const auto stop = LyricsDocument::fadeStop(m_document.metrics.fade, height());
    if (!stop || dirty.isEmpty()) {
        return false;
    }
    const qreal offset = scrollOffset();
    // At a whole pixel ratio the dirty area is whole device pixels, so the
    // clear and the fade are done here; a gradient fill through the painter
    // costs many times the work.
    const qreal scale = layer.devicePixelRatio();
    const bool whole = scale == std::floor(scale);
    const QRect pixels(QPoint(int(dirty.x() * scale), int(dirty.y() * scale)),
                       QSize(int(dirty.width() * scale), int(dirty.height() * scale)));
    if (whole) {
        const QRect clear = pixels.intersected(layer.rect());
        for (int y = clear.top(); y <= clear.bottom(); ++y) {
            std::memset(layer.scanLine(y) + clear.left() * 4, 0, size_t(clear.width()) * 4);
        }
    }
    {
        QPainter painter(&layer);
        if (!whole) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(dirty, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        painter.setClipRect(dirty);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const qreal reach = m_document.metrics.fontSize;
        const auto [first, last] =
            m_document.rowsBetween(dirty.top() - reach + offset, dirty.bottom() + reach + offset);
        // While the column glides every row moves: each lands on whole
        // pixels, where an image is copied rather than resampled, which costs
        // many times less; at rest the rows stand where they were put.
        const auto placed = [&](QRectF frame) {
            if (m_scroller.isGliding()) {
                frame.moveTopLeft(QPointF(std::round(frame.left() * scale), std::round(frame.top() * scale)) / scale);
            }
            return frame;
        };
        for (qsizetype i = first; i < last; ++i) {
            const Row& row = m_document.rows[i];
            paintRow(painter, row, placed(row.frame.translated(0, -offset)), at);
        }
        if (!whole) {
            // The edge fade as a mask over the whole column.
            QLinearGradient fade(0, 0, 0, height());
            fade.setColorAt(0, Qt::transparent);
            fade.setColorAt(*stop, Qt::black);
            fade.setColorAt(1 - *stop, Qt::black);
            fade.setColorAt(1, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            painter.fillRect(dirty, fade);
        }
    }
    if (whole) {
        EdgeFade::apply(layer, pixels, *stop, height());
    }
    // A partial paint has not seen every row the column shows.
    if (dirty == rect()) {
        trimCaches();
    }
    return true;
}

bool LyricsStack::fitLayer(QImage& layer) const
{
    const qreal scale = devicePixelRatioF();
    const QSize pixels(int(std::ceil(width() * scale)), int(std::ceil(height() * scale)));
    if (layer.size() == pixels && layer.devicePixelRatio() == scale) {
        return false;
    }
    layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(scale);
    return true;
}

void LyricsStack::drawLayer(QPainter& target, const QImage& layer, const QRect& area) const
{
    if (layer.isNull() || area.isEmpty() || !LyricsDocument::fadeStop(m_document.metrics.fade, height())) {
        return;
    }
    const qreal scale = layer.devicePixelRatio();
    const QRectF source(area.x() * scale, area.y() * scale, area.width() * scale, area.height() * scale);
    target.drawImage(QRectF(area), layer, source);
}

void LyricsStack::invalidate(const QRegion& area)
{
    m_stale |= area;
    update(area);
}

void LyricsStack::invalidate()
{
    invalidate(QRegion(rect()));
}

void LyricsStack::trimCaches()
{
    QSet<QUuid> sung;
    const LyricsTimeline& displayed = m_timing.displayed();
    for (const int index : std::as_const(m_timing.singing())) {
        if (index >= 0 && index < displayed.lines.size()) {
            sung.insert(displayed.lines[index].id);
        }
    }
    // A sung line is painted live, but its image is what it shows again once
    // it is no longer sung.
    for (const QUuid& id : std::as_const(sung)) {
        m_images.keep(id);
    }
    m_images.trim();
    // A word line keeps its painter while it is sung or its row is painted
    // from an image near the view.
    m_liveRows.trim(LyricRowImages::bound,
                    [&](const QUuid& line) { return sung.contains(line) || m_images.holds(line); });
}

void LyricsStack::markInk(const QRect& pixels)
{
    const int across = inkTiles().width();
    const QRect area = pixels.intersected(m_layer.rect());
    if (area.isEmpty() || m_layerInk.empty()) {
        return;
    }
    // Every tile the part touches is looked at whole: its pixels outside
    // the part may hold ink too.
    for (int row = area.top() / inkTileHeight; row <= area.bottom() / inkTileHeight; ++row) {
        for (int column = area.left() / inkTileWidth; column <= area.right() / inkTileWidth; ++column) {
            const QRect tile = QRect(column * inkTileWidth, row * inkTileHeight, inkTileWidth, inkTileHeight)
                                   .intersected(m_layer.rect());
            // A whole row of the tile or'ed together, which the compiler
            // does many pixels at a time; a search stopping at the first ink
            // goes one by one.
            quint32 inked = 0;
            for (int y = tile.top(); y <= tile.bottom() && !inked; ++y) {
                const auto* line = reinterpret_cast<const quint32*>(m_layer.constScanLine(y)) + tile.left();
                for (int x = 0; x < tile.width(); ++x) {
                    inked |= line[x];
                }
            }
            m_layerInk[size_t(row) * size_t(across) + size_t(column)] = inked != 0;
        }
    }
}

void LyricsStack::layInked(const RasterTarget& target) const
{
    const int across = inkTiles().width();
    const int down = inkTiles().height();
    // Each band of tiles laid in runs of inked ones.
    for (int row = 0; row < down; ++row) {
        const quint8* flags = m_layerInk.data() + size_t(row) * size_t(across);
        for (int column = 0; column < across;) {
            if (!flags[column]) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < across && flags[column]) {
                ++column;
            }
            target.lay(target.offset, m_layer,
                       QRect(first * inkTileWidth, row * inkTileHeight, (column - first) * inkTileWidth, inkTileHeight));
        }
    }
}

void LyricsStack::paintEvent(QPaintEvent* event)
{
    // The window repaints the column whenever the background under it moves;
    // only what changed since the last paint is painted into the layer, the
    // rest is copied from it.
    const QRect area = event->rect().intersected(rect());
    if (fitLayer(m_layer)) {
        m_stale = rect();
        const QSize tiles = inkTiles();
        m_layerInk.assign(size_t(tiles.width()) * size_t(tiles.height()), 1);
    }
    // The words moving in a sung line can lie on two of its rows, apart:
    // a few parts are painted each on its own, more as one.
    const QRegion stale = m_stale & area;
    const auto parts = stale.rectCount() <= 4 ? std::vector<QRect>(stale.begin(), stale.end())
                                              : std::vector<QRect>{stale.boundingRect()};
    for (const QRect& part : parts) {
        if (renderLayer(m_layer, now(), part)) {
            m_stale -= part;
            const qreal scale = m_layer.devicePixelRatio();
            markInk(QRectF(QPointF(part.topLeft()) * scale, QSizeF(part.size()) * scale).toAlignedRect());
        }
    }
    // Laid straight over the backing store's pixels where they take it: a
    // painter set up on each of the window's frames costs more than the copy.
    QPoint offset;
    const bool shown = LyricsDocument::fadeStop(m_document.metrics.fade, height()).has_value();
    if (shown && m_layer.devicePixelRatio() == 1) {
        if (const auto target = RasterTarget::onto(redirected(&offset), offset, event->region(), size())) {
            layInked(*target);
            return;
        }
    }
    QPainter painter(this);
    drawLayer(painter, m_layer, area);
}

} // namespace vt
