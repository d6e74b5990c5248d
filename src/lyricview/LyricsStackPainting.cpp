#include "LyricsStack.h"

#include "EdgeFade.h"
#include "LyricRowBlur.h"
#include "LyricViewHost.h"

#include "model/LyricMotion.h"
#include "platform/FrameClock.h"
#include "platform/WindowVisibility.h"
#include "raster/RasterTarget.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vt {

namespace {

using Row = LyricsDocument::Row;

// Painted row images kept beyond the rows on screen.
constexpr int imageCacheBound = 48;
// The pixels of row images no row needs now, kept for the next ones: a row
// image of fresh memory costs more to fill than to blur.
constexpr qsizetype spareBytesBound = 16 * 1024 * 1024;
// From this many lines off the active one on, a row has its faintest look.
constexpr int faintestDistance = 5;

} // namespace

void LyricsStack::updateRowTargets(Cause cause)
{
    const double at = now();
    const LyricSyncKind kind = m_host.lyrics().kind;
    const bool still = reduceMotion() || cause == Cause::none;
    const TweenCurve curve = still                                   ? TweenCurve::immediate()
        : cause == Cause::hover                                      ? TweenCurve::easeInOut(0.16)
        : m_host.effectiveLyricsAnimation() == LyricsAnimation::line ? TweenCurve::easeOut(0.12)
                                                                     : TweenCurve::easeInOut(0.28);
    LookState state{m_shownActive, m_singing, m_hovered, m_finished, kind, reduceMotion(), m_documentRevision};
    const auto aim = [&](const Row& row) {
        if (!row.isLine() && row.kind != Row::Kind::intro) {
            return;
        }
        double opacity = 1;
        double blur = 0;
        if (row.isLine()) {
            const bool sung = isSung(row.index);
            const bool hovered = m_hovered == row.index;
            opacity = sung ? 1 : hovered ? 0.7 : LyricsDocument::opacity(row.index, m_shownActive, kind, m_finished);
            blur = LyricsDocument::blurRadius(row.index, m_shownActive, sung, hovered, reduceMotion());
        }
        auto found = m_looks.find(row.index);
        if (found == m_looks.end()) {
            m_looks.insert(
                row.index,
                RowLook{{opacity, opacity, at, TweenCurve::immediate()}, {blur, blur, at, TweenCurve::immediate()}});
            return;
        }
        for (auto [tween, target] : {std::pair{&found->opacity, opacity}, std::pair{&found->blur, blur}}) {
            if (tween->to != target || (still && !tween->isFinished(at))) {
                *tween = Tween{tween->value(at), target, at, curve};
                if (!tween->isFinished(at)) {
                    m_tweening.insert(row.index);
                }
            }
        }
    };
    // A line change or a hover changes the look of the rows near the lines
    // it concerns only: every other row keeps its faintest look.
    const bool nearOnly = cause != Cause::none && m_lookState && m_lookState->finished == state.finished
        && m_lookState->kind == state.kind && m_lookState->reduceMotion == state.reduceMotion
        && m_lookState->document == state.document;
    if (nearOnly) {
        QSet<int> near;
        for (const LookState* looks : {&*m_lookState, &state}) {
            for (int index = looks->active - faintestDistance; index <= looks->active + faintestDistance; ++index) {
                near.insert(index);
            }
            near.unite(looks->singing);
            if (looks->hovered) {
                near.insert(*looks->hovered);
            }
        }
        for (const int index : std::as_const(near)) {
            if (const auto found = m_document.positions.constFind(index); found != m_document.positions.constEnd()) {
                aim(m_document.rows[*found]);
            }
        }
    } else {
        for (const Row& row : std::as_const(m_document.rows)) {
            aim(row);
        }
    }
    m_lookState = std::move(state);
}

double LyricsStack::rowOpacity(int index) const
{
    const auto found = m_looks.constFind(index);
    return found == m_looks.constEnd() ? 1 : found->opacity.value(now());
}

double LyricsStack::rowBlur(int index) const
{
    const auto found = m_looks.constFind(index);
    return found == m_looks.constEnd() ? 0 : found->blur.value(now());
}

bool LyricsStack::isTicking() const
{
    return m_frames->isActive();
}

bool LyricsStack::movesAsAWhole() const
{
    const double at = now();
    return m_glide.has_value() || std::any_of(m_tweening.cbegin(), m_tweening.cend(), [&](int index) {
               const auto look = m_looks.constFind(index);
               return look != m_looks.constEnd() && (!look->opacity.isFinished(at) || !look->blur.isFinished(at));
           });
}

std::vector<std::pair<const Row*, QRectF>> LyricsStack::rowsOnTheirOwnClock() const
{
    std::vector<std::pair<const Row*, QRectF>> rows;
    if (!m_visibility->isVisible() || !m_host.widgetVisible()) {
        return rows;
    }
    const qreal offset = scrollOffset();
    const auto consider = [&](const Row& row) {
        if (row.kind == Row::Kind::words && isSung(row.index)) {
            const auto found = m_wordLines.constFind(row.line.id);
            if (found != m_wordLines.constEnd() && (*found)->needsFrames()) {
                rows.emplace_back(&row, row.frame.translated(0, -offset));
            }
        } else if ((row.kind == Row::Kind::intro || row.kind == Row::Kind::dots)
                   && LyricsIntroDots::needsFrames(dots(row), reduceMotion())) {
            rows.emplace_back(&row, row.frame.translated(0, -offset));
        }
    };
    // Only the intro and the sung rows move by their own clock.
    if (const auto intro = m_document.positions.constFind(LyricsDocument::introID);
        intro != m_document.positions.constEnd()) {
        consider(m_document.rows[*intro]);
    }
    for (const int index : m_singing) {
        if (const Row* row = m_document.lineRow(index)) {
            consider(*row);
        }
    }
    return rows;
}

QRect LyricsStack::rowsMovingOnTheirOwn() const
{
    // The lift and glow of a sung line reach past its frame.
    const qreal reach = 0.5 * m_document.metrics.fontSize;
    QRectF moving;
    for (const auto& [row, frame] : rowsOnTheirOwnClock()) {
        moving |= frame.adjusted(-reach, -reach, reach, reach);
    }
    return moving.toAlignedRect().intersected(rect());
}

QRegion LyricsStack::takeRowsMovedOnTheirOwn()
{
    const qreal reach = 0.5 * m_document.metrics.fontSize;
    QRegion moved;
    for (const auto& [row, frame] : rowsOnTheirOwnClock()) {
        // A sung line repaints only the words that moved, brought up to the
        // host first as its paint will be: most of a line stands still at
        // any one time.
        moved |= row->kind == Row::Kind::words
            ? syncedLine(row->line, row->index, row->fontSize).takeChangedArea(frame, now())
            : QRegion(frame.adjusted(-reach, -reach, reach, reach).toAlignedRect());
    }
    return moved & rect();
}

void LyricsStack::updateFrames()
{
    m_frames->setActive(movesAsAWhole() || !rowsMovingOnTheirOwn().isEmpty());
}

void LyricsStack::frame(double frameTime)
{
    m_frameTime = frameTime;
    m_tweening.removeIf([this](int index) {
        const auto look = m_looks.constFind(index);
        return look == m_looks.constEnd() || (look->opacity.isFinished(now()) && look->blur.isFinished(now()));
    });
    if (m_glide && m_glide->curve.isFinished(frameTime - m_glide->start)) {
        m_offset = scrollOffset();
        m_glide.reset();
    }
    // Only the rows that move by their own clock repaint while the column
    // stands still; the frame after a move ends paints its last state.
    const bool whole = movesAsAWhole();
    const QRegion moving = whole ? QRegion(rect()) : takeRowsMovedOnTheirOwn();
    if (whole || m_movedAsAWhole) {
        invalidate();
    } else {
        invalidate(moving | m_movedOnTheirOwn);
    }
    m_movedAsAWhole = whole;
    m_movedOnTheirOwn = whole ? QRegion() : moving;
    updateFrames();
}

const PlaybackSyncedLine* LyricsStack::wordLine(const QUuid& line) const
{
    const auto found = m_wordLines.constFind(line);
    return found == m_wordLines.constEnd() ? nullptr : found->get();
}

PlaybackSyncedLine& LyricsStack::syncedLine(const LyricLine& line, int index, qreal fontSize)
{
    auto& entry = m_wordLines[line.id];
    if (!entry) {
        entry = std::make_shared<PlaybackSyncedLine>(m_host);
        entry->setHidden(!m_visibility->isVisible(), now());
    }
    entry->update(line, fontSize, isSung(index), devicePixelRatioF(), reduceMotion(), now());
    return *entry;
}

LyricsIntroDots::Inputs LyricsStack::dots(const Row& row) const
{
    // The intro runs while it is shown; a break while it is the sung line.
    LyricsIntroDots::Inputs inputs;
    inputs.fontSize = m_document.metrics.fontSize;
    inputs.active = row.kind == Row::Kind::intro || isSung(row.index);
    inputs.playing = m_host.isPlaying() && m_host.widgetVisible();
    inputs.start = row.gapStart;
    inputs.end = row.gapEnd;
    return inputs;
}

const QImage& LyricsStack::rowImage(const Row& row, double blur, qreal& margin)
{
    const qreal scale = devicePixelRatioF();
    ImageKey key{row.kind, row.frame.size(), row.fontSize, scale, row.opposite, row.background, row.text, 0, 0};
    if (row.kind == Row::Kind::words) {
        const LyricsAnimation style = m_host.effectiveLyricsAnimation();
        key.style = int(style);
        // Only the soft style rests an inactive line's words where they came
        // to; in the others a line once sung looks as it did before, and its
        // image still holds.
        if (style == LyricsAnimation::soft) {
            key.settled = LyricMotion::settledPosition(row.line, m_host.interpolatedPosition());
        }
    }
    RowImage& entry =
        row.isLine() ? m_lineImages[row.line.id] : m_otherImages[(quint64(row.kind) << 32) | quint32(row.index)];
    entry.used = true;
    if (!(entry.key == key) || entry.sharp.isNull()) {
        entry.key = key;
        ++m_rowRenders;
        // The old variants' pixels go to the spares.
        releaseVariants(entry);
        // Room for the glyphs' padding and the widest blur.
        entry.margin = std::ceil(0.2 * row.fontSize) + 8;
        const QSizeF size = row.frame.size() + QSizeF(2 * entry.margin, 2 * entry.margin);
        const QSize pixels(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
        if (entry.sharp.size() != pixels) {
            release(std::move(entry.sharp));
            entry.sharp = rowBuffer(pixels);
        }
        entry.sharp.setDevicePixelRatio(scale);
        entry.sharp.fill(Qt::transparent);
        QPainter painter(&entry.sharp);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF content(QPointF(entry.margin, entry.margin), row.frame.size());
        if (row.kind == Row::Kind::words) {
            syncedLine(row.line, row.index, row.fontSize).paint(painter, content, now());
        } else {
            const QFont::Weight weight = row.kind == Row::Kind::credit ? QFont::DemiBold
                : row.background                                       ? QFont::Normal
                                                                       : QFont::Bold;
            LyricRowText::paint(painter, row.text, LyricRowText::font(row.fontSize, weight), content, row.opposite,
                                row.link.has_value());
        }
        painter.end();
        entry.ink = LyricRowBlur::ink(entry.sharp);
    }
    margin = entry.margin;
    const int quarters = int(std::lround(std::clamp(blur, 0.0, 8.0) * 4));
    if (quarters == 0) {
        return entry.sharp;
    }
    const auto found = entry.blurred.find(quarters);
    if (found != entry.blurred.end()) {
        return found->second;
    }
    QImage variant = rowBuffer(entry.sharp.size());
    const double deviation = quarters / 4.0 * scale;
    auto gaussian = m_blurs.find(deviation);
    if (gaussian == m_blurs.end()) {
        gaussian = m_blurs.emplace(deviation, GaussianBlur(deviation)).first;
    }
    LyricRowBlur::blurAroundInk(variant, entry.sharp, entry.ink, gaussian->second);
    ++m_rowBlurs;
    return entry.blurred.emplace(quarters, std::move(variant)).first->second;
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
    case Row::Kind::dots: {
        const QSizeF size = LyricsIntroDots::size(f);
        const qreal x = row.opposite ? frame.right() - size.width() : frame.left();
        painter.setOpacity(rowOpacity(row.index));
        m_dots.paint(painter, QRectF(QPointF(x, frame.top()), size), dots(row), m_host.interpolatedPosition(),
                     reduceMotion());
        break;
    }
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
            if (m_glide) {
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

QImage LyricsStack::rowBuffer(QSize pixels)
{
    for (auto it = m_spareImages.begin(); it != m_spareImages.end(); ++it) {
        if (it->size() == pixels) {
            QImage found = std::move(*it);
            m_spareImages.erase(it);
            m_spareBytes -= found.sizeInBytes();
            return found;
        }
    }
    return QImage(pixels, QImage::Format_ARGB32_Premultiplied);
}

void LyricsStack::release(QImage image)
{
    // An image still shared would be copied before it could be written.
    if (image.isNull() || !image.isDetached() || m_spareBytes + image.sizeInBytes() > spareBytesBound) {
        return;
    }
    m_spareBytes += image.sizeInBytes();
    m_spareImages.push_back(std::move(image));
}

void LyricsStack::releaseVariants(RowImage& image)
{
    for (auto& [quarters, variant] : image.blurred) {
        release(std::move(variant));
    }
    image.blurred.clear();
}

void LyricsStack::trimCaches()
{
    QSet<QUuid> sung;
    for (const int index : std::as_const(m_singing)) {
        if (index >= 0 && index < m_displayed.lines.size()) {
            sung.insert(m_displayed.lines[index].id);
        }
    }
    // A sung line is painted live, but its image is what it shows again once
    // it is no longer sung.
    for (const QUuid& id : std::as_const(sung)) {
        if (const auto found = m_lineImages.find(id); found != m_lineImages.end()) {
            found->used = true;
        }
    }
    auto trim = [this](auto& images) {
        // A row out of view keeps its image but not its blurred variants,
        // whose pixels the rows coming into view take.
        for (RowImage& image : images) {
            if (!image.used) {
                releaseVariants(image);
            }
        }
        if (images.size() > imageCacheBound) {
            for (auto it = images.begin(); it != images.end();) {
                if (it->used) {
                    ++it;
                } else {
                    release(std::move(it->sharp));
                    it = images.erase(it);
                }
            }
        }
        for (RowImage& image : images) {
            image.used = false;
        }
    };
    trim(m_lineImages);
    trim(m_otherImages);
    // A word line keeps its painter while it is sung or its row is painted
    // from an image near the view.
    if (m_wordLines.size() > imageCacheBound) {
        for (auto it = m_wordLines.begin(); it != m_wordLines.end();) {
            it = sung.contains(it.key()) || m_lineImages.contains(it.key()) ? std::next(it) : m_wordLines.erase(it);
        }
    }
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
