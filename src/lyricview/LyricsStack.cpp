#include "LyricsStack.h"

#include "EdgeFade.h"
#include "LyricViewHost.h"
#include "LyricsStackAccessible.h"

#include "core/Clock.h"
#include "model/LyricMotion.h"
#include "platform/Accessibility.h"
#include "platform/FrameClock.h"
#include "platform/UrlOpener.h"
#include "platform/WindowMover.h"
#include "platform/WindowVisibility.h"
#include "raster/FadedLay.h"
#include "raster/RasterTarget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vt {

LyricsStack::LyricsStack(LyricViewHost& host, Clock& clock, QWidget* parent, FrameClock* frameClock,
                         Accessibility* accessibility, WindowMover* mover, UrlOpener* opener)
    : QWidget(parent), m_host(host), m_frameClock(frameClock ? *frameClock : FrameClock::application()),
      m_accessibility(accessibility ? *accessibility : Accessibility::application()),
      m_opener(opener ? *opener : UrlOpener::system()), m_visibility(new WindowVisibility(this, this)),
      m_timing(host, clock,
               [this] {
                   refreshDerived();
                   updateFrames();
                   invalidate();
               }),
      m_layout(host),
      m_scroller(m_layout.document(), m_frameClock, m_accessibility, clock,
                 [this] {
                     scrollToFollowTarget(reduceMotion() ? std::nullopt : std::optional(TweenCurve::easeInOut(0.3)),
                                          true);
                 }),
      m_liveRows(host), m_pointer(LyricPointerArea::gesture(mover ? *mover : WindowMover::application()))
{
    LyricsStackAccessible::install();
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    m_frames = m_frameClock.subscribe([this](double frameTime) { frame(frameTime); });
    connect(&m_host, &LyricViewHost::changed, this, &LyricsStack::evaluate);
    connect(&m_accessibility, &Accessibility::changed, this, [this] {
        // Reduce Motion ends every tween and glide at once.
        if (reduceMotion()) {
            m_scroller.stop();
        }
        updateRowTargets(Cause::none);
        refreshDerived();
        updateFrames();
        invalidate();
    });
    connect(m_visibility, &WindowVisibility::visibleChanged, this, [this](bool visible) {
        m_liveRows.setHidden(!visible, now());
        updateFrames();
        invalidate();
    });
    evaluate();
}

LyricsStack::~LyricsStack()
{
    // Hiding the widget as it goes must not reach members already gone.
    m_visibility->disconnect(this);
    LyricsStackAccessible::forget(this);
}

double LyricsStack::now() const
{
    return m_frameClock.now();
}

bool LyricsStack::reduceMotion() const
{
    return m_accessibility.reduceMotion();
}

void LyricsStack::deferred(std::function<void()> work)
{
    // The next turn of the event loop: after the current update has run.
    QTimer::singleShot(0, this, std::move(work));
}

void LyricsStack::setActiveAtTop(bool top)
{
    if (top == m_activeAtTop) {
        return;
    }
    m_activeAtTop = top;
    relayout();
    invalidate();
    deferred([this] {
        if (m_scroller.browsing()) {
            return;
        }
        const std::optional<TweenCurve> curve =
            reduceMotion() ? std::nullopt : std::optional(TweenCurve::easeInOut(0.24));
        scrollTo(m_timing.finished() ? LyricsDocument::creditsID : m_shownFollow, anchor(), curve);
    });
}

// The host's state.

void LyricsStack::evaluate()
{
    const int revision = m_layout.revision();
    bool rebuilt = false;
    const bool first = !m_timing.hasSong();
    if (m_timing.takeSong()) {
        rebuild(first);
        rebuilt = true;
    }
    if (m_host.playbackJumpRevision() != m_seenJump) {
        m_seenJump = m_host.playbackJumpRevision();
        // After a seek the column jumps rather than glides.
        if (!m_scroller.browsing() && followIndexNow() != m_shownFollow) {
            scrollToFollowTarget(std::nullopt, true);
        }
    }
    refreshDerived();
    m_timing.restart();
    updateFrames();
    Shown seen = shown();
    // While the column ticks, what moves with the position (the sung words,
    // the dots) repaints on its own frames: a playing song's position that
    // only moved on asks for nothing more.
    std::optional<Shown> movedOn = m_evaluated;
    if (movedOn) {
        movedOn->position = seen.position;
    }
    const bool onlyMovedOn = seen == movedOn && seen.playing && isTicking();
    if (rebuilt || m_layout.revision() != revision || (seen != m_evaluated && !onlyMovedOn)) {
        invalidate();
    }
    m_evaluated = std::move(seen);
}

LyricsStack::Shown LyricsStack::shown() const
{
    return {m_shownActive,
            m_timing.singing(),
            m_timing.finished(),
            m_host.interpolatedPosition(),
            m_host.isPlaying(),
            m_host.effectiveLyricsAnimation(),
            m_host.isResizingPlayer(),
            scrollOffset()};
}

void LyricsStack::rebuild(bool first)
{
    m_lastFollowJump = m_host.playbackJumpRevision();
    if (!first) {
        m_hovered.reset();
    }
    m_scroller.reset(!first);
    m_looks.clear();
    m_liveRows.clearWordLines();
    m_layout.forgetMeasures();
    m_images.clear();
    if (first) {
        m_seenJump = m_host.playbackJumpRevision();
    }
    m_rebuilt = true;
}

void LyricsStack::refreshDerived()
{
    const int current = m_timing.currentIndex();
    const int active = current == -1 ? -1 : (m_timing.activeIndex() >= 0 ? m_timing.activeIndex() : current);
    m_shownActive = active;
    relayout();
    updateSungLines();
    updateRowTargets(m_rebuilt || !m_derived ? Cause::none : Cause::active);
    const int follow = m_timing.followIndex(active);
    if (!m_derived) {
        // The first evaluation only takes the values in.
        m_derived = true;
        m_shownFollow = follow;
        m_shownFinished = m_timing.finished();
        m_rebuilt = false;
        return;
    }
    m_rebuilt = false;
    if (follow != m_shownFollow) {
        followChanged(follow);
    }
    if (m_timing.finished() != m_shownFinished) {
        m_shownFinished = m_timing.finished();
        finishedChanged(m_shownFinished);
    }
}

void LyricsStack::relayout()
{
    LyricsDocument::Inputs in;
    in.viewport = QSizeF(size());
    in.fontScale = m_host.cinemaFontScale();
    in.activeAtTop = m_activeAtTop;
    in.lyrics = m_host.lyrics();
    in.displayed = m_timing.displayed();
    in.groups = m_timing.groups();
    in.active = m_shownActive;
    in.style = m_host.effectiveLyricsAnimation();
    in.backgroundLines = m_host.backgroundLyricLineIDs();
    in.oppositeLines = m_host.oppositeAlignedLyricLineIDs();
    in.presentation = m_host.presentation();
    in.credits = m_host.spicyCredits();
    if (m_host.snapshot()) {
        in.composer = m_host.snapshot()->composerCredits;
    }
    m_layout.update(std::move(in), devicePixelRatioF(), m_host.isResizingPlayer(),
                    [this](const LyricLine& line, int index, qreal fontSize, qreal width) -> std::optional<QSizeF> {
                        // A line with a painter measures through it, as a
                        // live resize scales it.
                        if (!m_liveRows.findWordLine(line.id)) {
                            return std::nullopt;
                        }
                        return syncedLine(line, index, fontSize).sizeThatFits(width);
                    });

    // Row 0 laid out for a new document: once the update is over, the
    // column jumps to where it follows.
    const LyricsTimeline& displayed = m_timing.displayed();
    if (!displayed.lines.isEmpty() && document().contains(0)) {
        const QUuid id = displayed.lines.first().id;
        if (m_publishedLayout != id) {
            m_publishedLayout = id;
            deferred([this, id] {
                const LyricsTimeline& lines = m_timing.displayed();
                if (!m_scroller.browsing() && !lines.lines.isEmpty() && lines.lines.first().id == id) {
                    scrollToFollowTarget(std::nullopt, true);
                }
            });
        }
    }
    m_scroller.relaid();
}

void LyricsStack::updateSungLines()
{
    for (const int index : std::as_const(m_timing.singing())) {
        if (const Row* row = document().lineRow(index); row && row->kind == Row::Kind::words) {
            syncedLine(row->line, index, row->fontSize);
        }
    }
}

void LyricsStack::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
    updateRowTargets(Cause::none);
    invalidate();
}

// Following and browsing.

void LyricsStack::followChanged(int follow)
{
    const int seen = m_lastFollowJump;
    m_lastFollowJump = m_host.playbackJumpRevision();
    m_shownFollow = follow;
    if (m_timing.finished() || m_scroller.browsing()) {
        return;
    }
    const std::optional<TweenCurve> curve =
        reduceMotion() || m_lastFollowJump != seen ? std::nullopt : std::optional(TweenCurve::spring(0.42, 0.92));
    deferred([this, follow, curve] {
        if (!m_scroller.browsing()) {
            scrollTo(follow, anchor(), curve);
        }
    });
}

void LyricsStack::finishedChanged(bool finished)
{
    if (m_scroller.browsing()) {
        return;
    }
    const std::optional<TweenCurve> curve = reduceMotion() ? std::nullopt : std::optional(TweenCurve::easeInOut(0.5));
    if (finished) {
        scrollTo(LyricsDocument::creditsID, QPointF(0.5, 0.8), curve);
    } else {
        scrollTo(m_shownFollow, anchor(), curve);
    }
}

void LyricsStack::scrollToFollowTarget(std::optional<TweenCurve> curve, bool current)
{
    if (m_timing.finished()) {
        scrollTo(LyricsDocument::creditsID, QPointF(0.5, 0.8), curve);
    } else {
        scrollTo(current ? followIndexNow() : m_shownFollow, anchor(), curve);
    }
}

void LyricsStack::scrollTo(int id, QPointF anchor, std::optional<TweenCurve> curve)
{
    if (m_scroller.scrollTo(id, anchor, curve)) {
        updateFrames();
        invalidate();
    }
}

void LyricsStack::userScrolled()
{
    // The user's scroll stops a glide where it stands.
    m_scroller.stop();
    m_scroller.browse();
    updateFrames();
}

void LyricsStack::scrollToEdge(Edge edge)
{
    deferred([this, edge] {
        int id = LyricsDocument::creditsID;
        QPointF at(0.5, 1);
        if (edge == Edge::top) {
            at = QPointF(0.5, 0);
            const auto firstStart = LyricMotion::firstLyricStart(m_host.lyrics());
            // The intro row only while it is in the document; otherwise the
            // first row.
            if (firstStart && std::isfinite(*firstStart) && *firstStart >= 5
                && document().contains(LyricsDocument::introID)) {
                id = LyricsDocument::introID;
            } else {
                const auto first = std::find_if(document().rows.cbegin(), document().rows.cend(),
                                                [](const Row& row) { return row.isLine(); });
                if (first == document().rows.cend()) {
                    return;
                }
                id = document().contains(0) ? 0 : first->index;
            }
        }
        // A scroll that has nowhere to go does not stop the following.
        if (!document().contains(id)) {
            return;
        }
        m_scroller.browse();
        scrollTo(id, at, std::nullopt);
    });
}

void LyricsStack::wheelEvent(QWheelEvent* event)
{
    // Every wheel event, a gesture's momentum included, is one unit of the
    // user's scrolling; it still scrolls.
    userScrolled();
    const qreal delta = !event->pixelDelta().isNull()
        ? qreal(event->pixelDelta().y())
        : qreal(event->angleDelta().y()) / 120.0 * document().metrics.fontSize;
    m_scroller.scrollBy(delta);
    // The rows move under a pointer that stands still.
    const Row* row = document().rowAt(event->position() + QPointF(0, scrollOffset()));
    setHovered(row && row->isLine() ? std::optional(row->index) : std::nullopt);
    invalidate();
    event->accept();
}

// The rows' looks and the frames.

void LyricsStack::updateRowTargets(Cause cause)
{
    m_looks.aim(document(),
                {m_shownActive, m_timing.singing(), m_hovered, m_timing.finished(), m_host.lyrics().kind,
                 reduceMotion(), m_layout.revision()},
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
    return m_liveRows.onTheirOwnClock(document(), m_timing.singing(), scrollOffset(), reduceMotion());
}

void LyricsStack::updateFrames()
{
    updateFrames(rowsOnTheirOwnClock());
}

void LyricsStack::updateFrames(const LyricLiveRows::Placed& live)
{
    m_frames->setActive(movesAsAWhole()
                        || !LyricLiveRows::area(live, document().metrics.fontSize).intersected(rect()).isEmpty());
}

void LyricsStack::frame(double frameTime)
{
    m_looks.dropFinished(now());
    m_scroller.settle(frameTime);
    // Only the rows that move by their own clock repaint while the column
    // stands still; the frame after a move ends paints its last state.
    const bool whole = movesAsAWhole();
    const LyricLiveRows::Placed live = rowsOnTheirOwnClock();
    // Laid over the layer, the sung words change nothing in it: the window
    // only paints again where they were and are.
    const bool apart = !whole && m_layer.apart() && laysSungApart();
    QRegion words;
    const QRegion moving = whole ? QRegion(rect())
                                 : (m_liveRows.takeChanged(live, m_timing.singing(), document().metrics.fontSize,
                                                           liveLook(), apart ? &words : nullptr)
                                    & rect());
    invalidate(m_layer.moved(whole, moving, rect()));
    if (apart) {
        askRepaint(m_layer.movedApart(words & rect()));
    }
    // Placed once a frame: nothing between here and there moves a row.
    updateFrames(live);
}

// Painting.

PlaybackSyncedLine& LyricsStack::syncedLine(const LyricLine& line, int index, qreal fontSize)
{
    return m_liveRows.wordLine(line, fontSize, isSung(index), liveLook());
}

LyricLiveRows::Look LyricsStack::liveLook() const
{
    return {now(), devicePixelRatioF(), reduceMotion(), !m_visibility->isVisible()};
}

LyricRowImages::Shown LyricsStack::rowImage(const Row& row, double blur)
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
    return m_images.image(row, devicePixelRatioF(), words, blur, [&](QPainter& painter, const QRectF& content) {
        syncedLine(row.line, row.index, row.fontSize).paint(painter, content, now());
    });
}

LyricsStack::KeptRow LyricsStack::keptRow(const Row& row)
{
    switch (row.kind) {
    case Row::Kind::message:
        return {rowImage(row, 0), 0.72};
    case Row::Kind::credit:
        return {rowImage(row, 0), 0.62};
    default:
        return {rowImage(row, rowBlur(row.index)), rowOpacity(row.index)};
    }
}

std::pair<qsizetype, qsizetype> LyricsStack::rowsReaching(const QRect& area) const
{
    const qreal offset = scrollOffset();
    const qreal reach = document().metrics.fontSize;
    return document().rowsBetween(area.top() - reach + offset, area.bottom() + reach + offset);
}

QRectF LyricsStack::shownFrame(const Row& row, qreal scale) const
{
    QRectF frame = row.frame.translated(0, -scrollOffset());
    // While the column glides every row moves: each lands on whole pixels,
    // where an image is copied rather than resampled, which costs many times
    // less; at rest the rows stand where they were put.
    if (m_scroller.isGliding()) {
        frame.moveTopLeft(QPointF(std::round(frame.left() * scale), std::round(frame.top() * scale)) / scale);
    }
    return frame;
}

LyricsStack::Landing::Landing(const LyricRowImages::Shown& shown, const QRectF& frame)
{
    const qreal scale = shown.image->devicePixelRatio();
    corner = frame.topLeft() - QPointF(shown.margin, shown.margin) + QPointF(shown.origin) / scale;
    // Only its ink: most of a row's image is clear beside its words.
    painted = QRectF(corner + QPointF(shown.ink.topLeft()) / scale, QSizeF(shown.ink.size()) / scale);
    const QPointF device = corner * scale;
    const QPoint landed(qRound(device.x()), qRound(device.y()));
    if (std::abs(device.x() - landed.x()) < 1e-6 && std::abs(device.y() - landed.y()) < 1e-6) {
        pixel = landed;
    }
}

QRectF LyricsStack::paintRow(QPainter& painter, const Row& row, const QRectF& frame, double at,
                             const RasterTarget* pixels)
{
    const qreal f = document().metrics.fontSize;
    const auto drawImage = [&](const KeptRow& kept) {
        const Landing landing(kept.shown, frame);
        // A glide lands every row on whole pixels: laid there, a kept row
        // costs only its ink, where the painter's opacity and clip cost many
        // times that.
        if (pixels && FadedLay::enabled() && landing.pixel
            && kept.shown.image->devicePixelRatio() == pixels->image->devicePixelRatio()) {
            FadedLay::lay(*pixels, *landing.pixel + pixels->offset, *kept.shown.image, kept.shown.ink, kept.opacity);
            return landing.painted;
        }
        painter.setOpacity(kept.opacity);
        drawImageAt(painter, landing.corner, *kept.shown.image);
        return landing.painted;
    };
    QRectF painted;
    switch (row.kind) {
    case Row::Kind::message:
    case Row::Kind::credit:
        painted = drawImage(keptRow(row));
        break;
    case Row::Kind::intro:
    case Row::Kind::dots:
        painter.setOpacity(rowOpacity(row.index));
        m_liveRows.paintDots(painter, row, frame, f, isSung(row.index), reduceMotion());
        // The dots breathe and glow around their row: all across it, well
        // past its height.
        painted = QRectF(0, frame.top() - 2 * f, width(), frame.height() + 4 * f);
        break;
    case Row::Kind::words:
        if (isSung(row.index)) {
            painter.setOpacity(rowOpacity(row.index));
            PlaybackSyncedLine& line = syncedLine(row.line, row.index, row.fontSize);
            line.paint(painter, frame, at, pixels);
            painted = line.view().paintedBounds(frame);
            break;
        }
        [[fallthrough]];
    case Row::Kind::text:
        painted = drawImage(keptRow(row));
        break;
    }
    painter.setOpacity(1);
    return painted;
}

std::vector<QRectF> LyricsStack::paintRows(QPainter& painter, const QRect& dirty, double at, const RasterTarget* pixels,
                                           bool sungApart)
{
    const qreal scale = painter.device()->devicePixelRatioF();
    const auto [first, last] = rowsReaching(dirty);
    std::vector<QRectF> painted;
    painted.reserve(size_t(last - first));
    for (qsizetype i = first; i < last; ++i) {
        const Row& row = document().rows[i];
        if (sungApart && row.kind == Row::Kind::words && isSung(row.index)) {
            continue;
        }
        painted.push_back(paintRow(painter, row, shownFrame(row, scale), at, pixels));
    }
    // A partial paint has not seen every row the column shows.
    if (dirty == rect()) {
        trimCaches();
    }
    return painted;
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
    return {size(), devicePixelRatioF(), LyricsDocument::fadeStop(document().metrics.fade, height())};
}

void LyricsStack::paintColumn(QPainter& target, double at, std::optional<QRect> area)
{
    // Painted afresh into an image of its own, so the layer's state is left
    // as it is.
    const QRect dirty = area ? area->intersected(rect()) : rect();
    m_layer.paintFresh(target, layerColumn(), dirty,
                       [this, at](QPainter& painter, const QRect& part, const RasterTarget*) {
                           return paintRows(painter, part, at, nullptr);
                       });
}

void LyricsStack::invalidate(const QRegion& area)
{
    m_layer.invalidate(area);
    askRepaint(area);
}

void LyricsStack::askRepaint(const QRegion& area)
{
    if (m_repaint) {
        m_repaint(area);
    } else {
        update(area);
    }
}

bool LyricsStack::laysSungApart() const
{
    // At one pixel per point, while the column stands still, each sung line
    // wholly inside the band the edge fade leaves alone, and laid on whole
    // pixels at its own size.
    if (!FadedLay::enabled() || devicePixelRatioF() != 1 || movesAsAWhole()) {
        return false;
    }
    for (const int index : std::as_const(m_timing.singing())) {
        const Row* row = document().lineRow(index);
        if (row && row->kind == Row::Kind::words && !laysClearOfTheFade(*row)) {
            return false;
        }
    }
    return true;
}

bool LyricsStack::laysClearOfTheFade(const Row& row) const
{
    const auto stop = LyricsDocument::fadeStop(document().metrics.fade, height());
    const PlaybackSyncedLine* line = m_liveRows.findWordLine(row.line.id);
    if (!stop || !line || !line->view().laysWhole()) {
        return false;
    }
    const QRect reach = line->view().paintedBounds(shownFrame(row, 1));
    return reach.top() >= int(std::ceil(*stop * height()))
        && reach.bottom() + 1 <= int(std::floor((1 - *stop) * height()));
}

void LyricsStack::laySung(const RasterTarget& pixels, QPoint origin)
{
    for (const int index : std::as_const(m_timing.singing())) {
        if (const Row* row = document().lineRow(index); row && row->kind == Row::Kind::words) {
            const PlaybackSyncedLine& line = syncedLine(row->line, index, row->fontSize);
            line.view().lay(pixels, origin, shownFrame(*row, 1), now(), rowOpacity(index));
        }
    }
}

bool LyricsStack::laysRowsStraight() const
{
    // At one pixel per point while the column glides, where every row lands
    // on whole pixels: the rows' images, and the sung lines wholly inside
    // the band the edge fade leaves alone, laid at their own size.
    if (!FadedLay::enabled() || devicePixelRatioF() != 1 || !m_scroller.isGliding()
        || !LyricsDocument::fadeStop(document().metrics.fade, height())) {
        return false;
    }
    const auto [first, last] = rowsReaching(rect());
    for (qsizetype i = first; i < last; ++i) {
        const Row& row = document().rows[i];
        if (row.kind == Row::Kind::intro || row.kind == Row::Kind::dots
            || (row.kind == Row::Kind::words && isSung(row.index) && !laysClearOfTheFade(row))) {
            return false;
        }
    }
    return true;
}

void LyricsStack::layRows(const RasterTarget& target)
{
    // The edge fade, as the layer's rows are dimmed, row by row of pixels.
    const qreal stop = *LyricsDocument::fadeStop(document().metrics.fade, height());
    std::vector<quint8> fade(static_cast<size_t>(height()));
    for (int y = 0; y < height(); ++y) {
        fade[size_t(y)] = quint8(EdgeFade::weight(y, stop, height(), 1));
    }
    const FadedLay::RowMask mask{target.offset.y(), fade};
    const double at = now();
    const auto [first, last] = rowsReaching(rect());
    for (qsizetype i = first; i < last; ++i) {
        const Row& row = document().rows[i];
        // Whole pixels while gliding, as laysRowsStraight() asks.
        const QRectF frame = shownFrame(row, 1);
        if (row.kind == Row::Kind::words && isSung(row.index)) {
            syncedLine(row.line, row.index, row.fontSize)
                .view()
                .lay(target, target.offset, frame, at, rowOpacity(row.index));
            continue;
        }
        const KeptRow kept = keptRow(row);
        if (const Landing landing(kept.shown, frame); landing.pixel) {
            FadedLay::lay(target, *landing.pixel + target.offset, *kept.shown.image, kept.shown.ink, kept.opacity,
                          mask);
        }
    }
    trimCaches();
}

void LyricsStack::invalidate()
{
    invalidate(QRegion(rect()));
}

LyricLayer::Column LyricsStack::refreshLayer(const QRect& area)
{
    const LyricLayer::Column column = layerColumn();
    const double at = now();
    const bool apart = m_layer.apart();
    m_layer.refresh(column, area, [this, at, apart](QPainter& painter, const QRect& part, const RasterTarget* pixels) {
        return paintRows(painter, part, at, pixels, apart);
    });
    return column;
}

void LyricsStack::paintFromLayer(const std::optional<RasterTarget>& target, const QRect& area,
                                 const std::function<void(const LyricLayer::Column&)>& draw)
{
    // While the column glides every row is painted again on every frame:
    // laid straight into the pixels, they skip the layer, which is painted
    // afresh once the glide ends.
    if (target && laysRowsStraight()) {
        layRows(*target);
        return;
    }
    // Where the layer is laid straight into pixels, the sung lines may be
    // laid over it there too, and then are not painted into it.
    m_layer.setApart(target && laysSungApart(), rect());
    const LyricLayer::Column column = refreshLayer(area);
    if (target && column.fadeStop && m_layer.scale() == 1) {
        m_layer.lay(*target);
        if (m_layer.apart()) {
            laySung(*target, target->offset);
        }
        return;
    }
    draw(column);
}

void LyricsStack::paintEvent(QPaintEvent* event)
{
    // The window repaints the column whenever the background under it moves;
    // only what changed since the last paint is painted into the layer, the
    // rest is copied from it. Laid straight over the backing store's pixels
    // where they take it: a painter set up on each of the window's frames
    // costs more than the copy.
    const QRect area = event->rect().intersected(rect());
    QPoint offset;
    paintFromLayer(RasterTarget::onto(redirected(&offset), offset, event->region(), size()), area,
                   [&](const LyricLayer::Column& column) {
                       QPainter painter(this);
                       m_layer.draw(painter, column, area);
                   });
}

void LyricsStack::paintComposited(QPainter& painter)
{
    paintFromLayer(RasterTarget::of(painter, size()), rect(),
                   [&](const LyricLayer::Column& column) { m_layer.draw(painter, column, rect()); });
}

// The pointer.

void LyricsStack::activateRow(int index)
{
    const LyricsTimeline& displayed = m_timing.displayed();
    if (index < 0 || index >= displayed.lines.size()) {
        return;
    }
    const LyricLine& line = displayed.lines[index];
    if (m_host.lyrics().kind == LyricSyncKind::staticText || !line.start || !std::isfinite(*line.start)) {
        return;
    }
    m_scroller.stopBrowsing();
    m_host.perform(SystemMediaTransport::Command::seek, std::max(*line.start, 0.0));
}

void LyricsStack::openCreditLink(int creditIndex)
{
    for (const Row& row : std::as_const(document().rows)) {
        // Checked again here: only https with a host is ever opened.
        if (row.kind == Row::Kind::credit && row.index == creditIndex && row.link
            && LyricsDocument::isOpenableLink(*row.link)) {
            m_opener.open(*row.link);
            return;
        }
    }
}

void LyricsStack::setHovered(std::optional<int> index)
{
    if (index == m_hovered) {
        return;
    }
    m_hovered = index;
    updateRowTargets(Cause::hover);
    updateFrames();
    invalidate();
}

void LyricsStack::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pointer.press(event->scenePosition());
    const Row* row = document().rowAt(event->position() + QPointF(0, scrollOffset()));
    m_pressedRow = row ? std::optional(int(row - document().rows.constData())) : std::nullopt;
    event->accept();
}

void LyricsStack::mouseMoveEvent(QMouseEvent* event)
{
    const Row* row = document().rowAt(event->position() + QPointF(0, scrollOffset()));
    setHovered(row && row->isLine() ? std::optional(row->index) : std::nullopt);
    setCursor(row && row->kind == Row::Kind::credit && row->link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A press that moves drags the window instead.
    m_pointer.move(window(), event->scenePosition(), event->globalPosition(), event->buttons() & Qt::LeftButton);
}

void LyricsStack::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool click = m_pointer.release(window(), event->scenePosition());
    const std::optional<int> pressed = m_pressedRow;
    m_pressedRow.reset();
    if (!click || !pressed || *pressed >= document().rows.size() || !rect().contains(event->position().toPoint())) {
        return;
    }
    const Row& row = document().rows[*pressed];
    if (!row.frame.translated(0, -scrollOffset()).contains(event->position())) {
        return;
    }
    if (row.isLine()) {
        activateRow(row.index);
    } else if (row.kind == Row::Kind::credit) {
        openCreditLink(row.index);
    }
}

void LyricsStack::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(std::nullopt);
}

} // namespace vt
