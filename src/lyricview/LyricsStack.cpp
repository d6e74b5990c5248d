#include "LyricsStack.h"

#include "LyricGlyphs.h"
#include "LyricViewHost.h"
#include "LyricsStackAccessible.h"

#include "core/Clock.h"
#include "model/LyricMotion.h"
#include "platform/Accessibility.h"
#include "platform/FrameClock.h"
#include "platform/UrlOpener.h"
#include "platform/WindowMover.h"
#include "platform/WindowVisibility.h"

#include <QTimer>

#include <algorithm>

namespace vt {

namespace {

using Row = LyricsDocument::Row;

} // namespace

LyricsStack::LyricsStack(LyricViewHost& host, Clock& clock, QWidget* parent, FrameClock* frameClock,
                         Accessibility* accessibility, WindowMover* mover, UrlOpener* opener)
    : QWidget(parent), m_host(host), m_frameClock(frameClock ? *frameClock : FrameClock::application()),
      m_accessibility(accessibility ? *accessibility : Accessibility::application()),
      m_mover(mover ? *mover : WindowMover::application()), m_opener(opener ? *opener : UrlOpener::system()),
      m_visibility(new WindowVisibility(this, this)), m_timing(host, clock,
                                                               [this] {
                                                                   refreshDerived();
                                                                   updateFrames();
                                                                   invalidate();
                                                               }),
      m_scroller(m_document, m_frameClock, m_accessibility, clock,
                 [this] {
                     scrollToFollowTarget(reduceMotion() ? std::nullopt : std::optional(TweenCurve::easeInOut(0.3)),
                                          true);
                 }),
      m_liveRows(host), m_pointer(m_mover)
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

void LyricsStack::evaluate()
{
    const int revision = m_documentRevision;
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
    if (rebuilt || m_documentRevision != revision || (seen != m_evaluated && !onlyMovedOn)) {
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
    m_textHeights.clear();
    m_wordsHeights.clear();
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
    // The heights hold for one width; a line change lays nothing out again
    // unless an intro or a break comes or goes.
    const Measured measured{in.viewport.width(), devicePixelRatioF(), m_host.isResizingPlayer()};
    if (m_measured != measured) {
        m_measured = measured;
        m_textHeights.clear();
        m_wordsHeights.clear();
        m_laidOut.reset();
    }
    if (!m_laidOut || !LyricsDocument::Inputs::sameRows(*m_laidOut, in)) {
        in.measureWords = [this](const LyricLine& line, int index, qreal fontSize, qreal width) {
            // A line with a painter measures through it, as a live resize
            // scales it.
            if (m_liveRows.findWordLine(line.id)) {
                return syncedLine(line, index, fontSize).sizeThatFits(width);
            }
            const bool background = m_host.backgroundLyricLineIDs().contains(line.id);
            const WordsHeight key{line.id, fontSize, background};
            if (const auto found = m_wordsHeights.constFind(key); found != m_wordsHeights.constEnd()) {
                return QSizeF(width, *found);
            }
            const QSizeF size =
                CompositedLyricView::measure(line, m_host.wordGroups(line), fontSize, background, width);
            m_wordsHeights.insert(key, size.height());
            return size;
        };
        in.measureText = [this](const QString& text, const QFont& font, qreal width) {
            TextHeight key{LyricGlyphs::rowText(text), font};
            if (const auto found = m_textHeights.constFind(key); found != m_textHeights.constEnd()) {
                return *found;
            }
            const qreal height = LyricRowText::size(key.text, font, width).height();
            m_textHeights.insert(std::move(key), height);
            return height;
        };
        LyricsDocument next = LyricsDocument::make(in);
        ++m_layouts;
        if (!(next == m_document)) {
            m_document = std::move(next);
            ++m_documentRevision;
        }
        in.measureWords = nullptr;
        in.measureText = nullptr;
        m_laidOut = std::move(in);
    }

    // Row 0 laid out for a new document: once the update is over, the
    // column jumps to where it follows.
    const LyricsTimeline& displayed = m_timing.displayed();
    if (!displayed.lines.isEmpty() && m_document.contains(0)) {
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
        if (const Row* row = m_document.lineRow(index); row && row->kind == Row::Kind::words) {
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

} // namespace vt
