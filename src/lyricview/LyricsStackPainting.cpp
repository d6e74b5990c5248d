#include "LyricsStack.h"

#include "LyricViewHost.h"

#include "artwork/RasterTarget.h"
#include "model/LyricMotion.h"
#include "platform/FrameClock.h"
#include "platform/WindowVisibility.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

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
    m_looks.dropFinished(now());
    m_scroller.settle(frameTime);
    // Only the rows that move by their own clock repaint while the column
    // stands still; the frame after a move ends paints its last state.
    const bool whole = movesAsAWhole();
    const QRegion moving = whole ? QRegion(rect())
                                 : (m_liveRows.takeChanged(rowsOnTheirOwnClock(), m_timing.singing(),
                                                           m_document.metrics.fontSize, liveLook())
                                    & rect());
    invalidate(m_layer.moved(whole, moving, rect()));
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

void LyricsStack::paintRows(QPainter& painter, const QRect& dirty, double at)
{
    const qreal offset = scrollOffset();
    const qreal scale = painter.device()->devicePixelRatioF();
    const qreal reach = m_document.metrics.fontSize;
    const auto [first, last] = m_document.rowsBetween(dirty.top() - reach + offset, dirty.bottom() + reach + offset);
    // While the column glides every row moves: each lands on whole pixels,
    // where an image is copied rather than resampled, which costs many times
    // less; at rest the rows stand where they were put.
    const bool gliding = m_scroller.isGliding();
    const auto placed = [&](QRectF frame) {
        if (gliding) {
            frame.moveTopLeft(QPointF(std::round(frame.left() * scale), std::round(frame.top() * scale)) / scale);
        }
        return frame;
    };
    for (qsizetype i = first; i < last; ++i) {
        const Row& row = m_document.rows[i];
        paintRow(painter, row, placed(row.frame.translated(0, -offset)), at);
    }
    // A partial paint has not seen every row the column shows.
    if (dirty == rect()) {
        trimCaches();
    }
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

LyricLayer::Column LyricsStack::layerColumn() const
{
    return {size(), devicePixelRatioF(), LyricsDocument::fadeStop(m_document.metrics.fade, height())};
}

void LyricsStack::paintColumn(QPainter& target, double at, std::optional<QRect> area)
{
    // Painted afresh into an image of its own, so the layer's state is left
    // as it is.
    const QRect dirty = area ? area->intersected(rect()) : rect();
    m_layer.paintFresh(target, layerColumn(), dirty,
                       [this, at](QPainter& painter, const QRect& part) { paintRows(painter, part, at); });
}

void LyricsStack::invalidate(const QRegion& area)
{
    m_layer.invalidate(area);
    update(area);
}

void LyricsStack::invalidate()
{
    invalidate(QRegion(rect()));
}

void LyricsStack::paintEvent(QPaintEvent* event)
{
    // The window repaints the column whenever the background under it moves;
    // only what changed since the last paint is painted into the layer, the
    // rest is copied from it.
    const QRect area = event->rect().intersected(rect());
    const LyricLayer::Column column = layerColumn();
    const double at = now();
    m_layer.refresh(column, area, [this, at](QPainter& painter, const QRect& part) { paintRows(painter, part, at); });
    // Laid straight over the backing store's pixels where they take it: a
    // painter set up on each of the window's frames costs more than the copy.
    QPoint offset;
    if (column.fadeStop && m_layer.scale() == 1) {
        if (const auto target = RasterTarget::onto(redirected(&offset), offset, event->region(), size())) {
            m_layer.lay(*target);
            return;
        }
    }
    QPainter painter(this);
    m_layer.draw(painter, column, area);
}

} // namespace vt
