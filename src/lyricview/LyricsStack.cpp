#include "LyricsStack.h"

#include "EdgeFade.h"
#include "LyricBoundarySchedule.h"
#include "LyricGlyphs.h"
#include "LyricPointerArea.h"
#include "LyricViewHost.h"
#include "LyricsStackAccessible.h"

#include "core/Clock.h"
#include "model/LyricMotion.h"
#include "platform/Accessibility.h"
#include "platform/FrameClock.h"
#include "platform/UrlOpener.h"
#include "platform/WindowMover.h"
#include "platform/WindowVisibility.h"

#include <QAccessible>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vt {

namespace {

using Row = LyricsDocument::Row;

constexpr double browseReturnDelay = 3.0;
constexpr qreal dragThreshold = LyricPointerArea::dragThreshold;
// Painted row images kept beyond the rows on screen.
constexpr int imageCacheBound = 48;
// From this many lines off the active one on, a row has its faintest look.
constexpr int faintestDistance = 5;

// A row image blurred by `blur` into `variant`, whose buffer is reused when
// it already has the image's size.
void blurInto(QImage& variant, const QImage& sharp, GaussianBlur& blur)
{
    if (variant.size() != sharp.size() || variant.format() != sharp.format()) {
        variant = QImage(sharp.size(), sharp.format());
    }
    std::memcpy(variant.bits(), sharp.constBits(), size_t(sharp.sizeInBytes()));
    variant.setDevicePixelRatio(sharp.devicePixelRatio());
    blur.apply(variant);
}

} // namespace

LyricsStack::LyricsStack(LyricViewHost& host, Clock& clock, QWidget* parent, FrameClock* frameClock,
                         Accessibility* accessibility, WindowMover* mover, UrlOpener* opener)
    : QWidget(parent),
      m_host(host),
      m_clock(clock),
      m_frameClock(frameClock ? *frameClock : FrameClock::application()),
      m_accessibility(accessibility ? *accessibility : Accessibility::application()),
      m_mover(mover ? *mover : WindowMover::application()),
      m_opener(opener ? *opener : UrlOpener::system()),
      m_visibility(new WindowVisibility(this, this))
{
    LyricsStackAccessible::install();
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    m_frames = m_frameClock.subscribe([this](double frameTime) { frame(frameTime); });
    connect(&m_host, &LyricViewHost::changed, this, &LyricsStack::evaluate);
    connect(&m_accessibility, &Accessibility::changed, this, [this] {
        // Reduce Motion ends every tween and glide at once.
        if (reduceMotion() && m_glide) {
            m_offset = scrollOffset();
            m_glide.reset();
        }
        updateRowTargets(Cause::none);
        refreshDerived();
        updateFrames();
        invalidate();
    });
    connect(m_visibility, &WindowVisibility::visibleChanged, this, [this](bool visible) {
        for (const auto& line : std::as_const(m_wordViews)) {
            line->view.setHidden(!visible, now());
        }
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
        if (m_browsing) {
            return;
        }
        const std::optional<TweenCurve> curve =
            reduceMotion() ? std::nullopt : std::optional(TweenCurve::easeInOut(0.24));
        scrollTo(m_finished ? LyricsDocument::creditsID : m_shownFollow, anchor(), curve);
    });
}

void LyricsStack::evaluate()
{
    const int revision = m_documentRevision;
    bool rebuilt = false;
    const LyricsTimeline& lyrics = m_host.lyrics();
    const std::optional<QUuid> first = lyrics.lines.isEmpty() ? std::nullopt : std::optional(lyrics.lines.first().id);
    if (!m_built || first != m_builtFirstLine) {
        rebuild(!m_built);
        rebuilt = true;
    } else if (m_host.backgroundLyricParents() != m_parents) {
        m_parents = m_host.backgroundLyricParents();
        m_groups = LyricVocalGroups::make(m_displayed.lines, m_parents);
    }
    if (m_host.playbackJumpRevision() != m_seenJump) {
        m_seenJump = m_host.playbackJumpRevision();
        // After a seek the column jumps rather than glides.
        if (!m_browsing && followIndexNow() != m_shownFollow) {
            scrollToFollowTarget(std::nullopt, true);
        }
    }
    refreshDerived();
    restartTiming();
    updateFrames();
    Shown seen = shown();
    if (rebuilt || m_documentRevision != revision || seen != m_evaluated) {
        invalidate();
    }
    m_evaluated = std::move(seen);
}

LyricsStack::Shown LyricsStack::shown() const
{
    return {m_shownActive,
            m_singing,
            m_finished,
            m_host.interpolatedPosition(),
            m_host.isPlaying(),
            m_host.effectiveLyricsAnimation(),
            m_host.isResizingPlayer(),
            scrollOffset()};
}

void LyricsStack::rebuild(bool first)
{
    const LyricsTimeline& lyrics = m_host.lyrics();
    const double position = m_host.interpolatedPosition();
    const double duration = m_host.snapshot() ? m_host.snapshot()->duration : 0;
    m_displayed = LyricMotion::withInterludes(lyrics);
    m_lastFollowJump = m_host.playbackJumpRevision();
    m_parents = m_host.backgroundLyricParents();
    m_groups = LyricVocalGroups::make(m_displayed.lines, m_parents);
    m_activeIndex = LyricMotion::activeIndex(m_displayed, position);
    m_finished = LyricMotion::lyricsHaveEnded(lyrics, position, duration);
    m_singing.clear();
    if (!first) {
        m_browsing = false;
        m_hovered.reset();
        m_returnTimer.reset();
    }
    m_builtFirstLine = lyrics.lines.isEmpty() ? std::nullopt : std::optional(lyrics.lines.first().id);
    m_looks.clear();
    m_tweening.clear();
    m_lookState.reset();
    m_wordViews.clear();
    m_textHeights.clear();
    m_wordsHeights.clear();
    m_lineImages.clear();
    m_otherImages.clear();
    m_glide.reset();
    m_followed.reset();
    // A new document starts at its top: the old song's offset would hold a
    // short one (a message) above the viewport.
    m_offset = 0;
    if (first) {
        m_seenJump = m_host.playbackJumpRevision();
    }
    m_built = true;
    m_rebuilt = true;
}

void LyricsStack::refreshDerived()
{
    const int current = LyricMotion::activeIndex(m_displayed, m_host.interpolatedPosition());
    const int active = current == -1 ? -1 : (m_activeIndex >= 0 ? m_activeIndex : current);
    m_shownActive = active;
    relayout();
    updateSungViews();
    updateRowTargets(m_rebuilt || !m_derived ? Cause::none : Cause::active);
    const int follow = LyricVocalGroups::followIndex(active, m_groups);
    if (!m_derived) {
        // The first evaluation only takes the values in.
        m_derived = true;
        m_shownFollow = follow;
        m_shownFinished = m_finished;
        m_rebuilt = false;
        return;
    }
    m_rebuilt = false;
    if (follow != m_shownFollow) {
        followChanged(follow);
    }
    if (m_finished != m_shownFinished) {
        m_shownFinished = m_finished;
        finishedChanged(m_finished);
    }
}

void LyricsStack::relayout()
{
    LyricsDocument::Inputs in;
    in.viewport = QSizeF(size());
    in.fontScale = m_host.cinemaFontScale();
    in.activeAtTop = m_activeAtTop;
    in.lyrics = m_host.lyrics();
    in.displayed = m_displayed;
    in.groups = m_groups;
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
            // A line with a view measures through it, as a live resize
            // scales it.
            if (m_wordViews.contains(line.id)) {
                return wordView(line, index, fontSize).sizeThatFits(width);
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
    if (!m_displayed.lines.isEmpty() && m_document.contains(0)) {
        const QUuid id = m_displayed.lines.first().id;
        if (m_publishedLayout != id) {
            m_publishedLayout = id;
            deferred([this, id] {
                if (!m_browsing && !m_displayed.lines.isEmpty() && m_displayed.lines.first().id == id) {
                    scrollToFollowTarget(std::nullopt, true);
                }
            });
        }
    }
    // Following holds its row where it was through a relayout.
    if (!m_browsing && !m_glide && m_followed) {
        if (const auto offset = m_document.scrollOffset(m_followed->first, m_followed->second)) {
            m_offset = *offset;
        }
    }
    m_offset = std::clamp(m_offset, qreal(0), m_document.maximumOffset());
}

void LyricsStack::updateSungViews()
{
    for (const int index : std::as_const(m_singing)) {
        if (const Row* row = m_document.lineRow(index); row && row->kind == Row::Kind::words) {
            wordView(row->line, index, row->fontSize);
        }
    }
}

void LyricsStack::updateRowTargets(Cause cause)
{
    const double at = now();
    const LyricSyncKind kind = m_host.lyrics().kind;
    const bool still = reduceMotion() || cause == Cause::none;
    const TweenCurve curve = still ? TweenCurve::immediate()
        : cause == Cause::hover     ? TweenCurve::easeInOut(0.16)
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
            m_looks.insert(row.index, RowLook{{opacity, opacity, at, TweenCurve::immediate()}, {blur, blur, at, TweenCurve::immediate()}});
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

void LyricsStack::restartTiming()
{
    TimingTaskKey key;
    key.line = m_displayed.lines.isEmpty() ? std::nullopt : std::optional(m_displayed.lines.first().id);
    key.jump = m_host.playbackJumpRevision();
    key.playing = m_host.isPlaying();
    key.visible = m_host.widgetVisible();
    key.sample = m_host.snapshot() ? m_host.snapshot()->position : 0;
    if (m_timingKey == key) {
        return;
    }
    m_timingKey = key;
    m_timingTimer.reset();
    timingPass();
}

void LyricsStack::timingPass()
{
    m_timingTimer.reset();
    // One position for the whole pass.
    const double position = m_host.interpolatedPosition();
    const double duration = m_host.snapshot() ? m_host.snapshot()->duration : 0;
    bool changed = false;
    if (const int index = LyricMotion::activeIndex(m_displayed, position); index != m_activeIndex) {
        m_activeIndex = index;
        changed = true;
    }
    if (QSet<int> singing = LyricMotion::activeIndices(m_displayed, position, duration); singing != m_singing) {
        m_singing = std::move(singing);
        changed = true;
    }
    if (const bool finished = LyricMotion::lyricsHaveEnded(m_host.lyrics(), position, duration);
        finished != m_finished) {
        m_finished = finished;
        changed = true;
    }
    if (changed) {
        refreshDerived();
        updateFrames();
        invalidate();
    }
    if (m_host.isPlaying() && m_host.widgetVisible() && !m_finished) {
        const double sleep = LyricBoundarySchedule::wholeMilliseconds(
                                 LyricBoundarySchedule::delay(m_displayed.lines, position))
            / 1000.0;
        m_timingTimer = m_clock.schedule(sleep, [this] {
            ++m_timingWakes;
            timingPass();
        });
    }
}

int LyricsStack::followIndexNow() const
{
    return LyricVocalGroups::followIndex(LyricMotion::activeIndex(m_displayed, m_host.interpolatedPosition()),
                                         m_groups);
}

void LyricsStack::followChanged(int follow)
{
    const int seen = m_lastFollowJump;
    m_lastFollowJump = m_host.playbackJumpRevision();
    m_shownFollow = follow;
    if (m_finished || m_browsing) {
        return;
    }
    const std::optional<TweenCurve> curve = reduceMotion() || m_lastFollowJump != seen
        ? std::nullopt
        : std::optional(TweenCurve::spring(0.42, 0.92));
    deferred([this, follow, curve] {
        if (!m_browsing) {
            scrollTo(follow, anchor(), curve);
        }
    });
}

void LyricsStack::finishedChanged(bool finished)
{
    if (m_browsing) {
        return;
    }
    const std::optional<TweenCurve> curve =
        reduceMotion() ? std::nullopt : std::optional(TweenCurve::easeInOut(0.5));
    if (finished) {
        scrollTo(LyricsDocument::creditsID, QPointF(0.5, 0.8), curve);
    } else {
        scrollTo(m_shownFollow, anchor(), curve);
    }
}

void LyricsStack::scrollToFollowTarget(std::optional<TweenCurve> curve, bool current)
{
    if (m_finished) {
        scrollTo(LyricsDocument::creditsID, QPointF(0.5, 0.8), curve);
    } else {
        scrollTo(current ? followIndexNow() : m_shownFollow, anchor(), curve);
    }
}

void LyricsStack::scrollTo(int id, QPointF anchor, std::optional<TweenCurve> curve)
{
    const auto target = m_document.scrollOffset(id, anchor);
    if (!target) {
        return;
    }
    m_followed = std::pair{id, anchor};
    if (!curve || reduceMotion() || curve->duration() <= 0) {
        m_offset = *target;
        m_glide.reset();
    } else {
        m_offset = scrollOffset();
        m_glide = Glide{id, anchor, m_offset, now(), *curve};
    }
    updateFrames();
    invalidate();
}

qreal LyricsStack::scrollOffset() const
{
    if (!m_glide) {
        return m_offset;
    }
    const double elapsed = now() - m_glide->start;
    const qreal target = m_document.scrollOffset(m_glide->id, m_glide->anchor).value_or(m_glide->from);
    if (m_glide->curve.isFinished(elapsed)) {
        return target;
    }
    return m_glide->from + (target - m_glide->from) * m_glide->curve.progress(elapsed);
}

void LyricsStack::userScrolled()
{
    // The user's scroll stops a glide where it stands.
    if (m_glide) {
        m_offset = scrollOffset();
        m_glide.reset();
    }
    m_browsing = true;
    ++m_scrollActivity;
    scheduleReturn();
    updateFrames();
}

void LyricsStack::scheduleReturn()
{
    // Every new scroll restarts the wait.
    m_returnTimer = m_clock.schedule(browseReturnDelay, [this] { returnToFollowing(); });
}

void LyricsStack::returnToFollowing()
{
    if (!m_browsing) {
        return;
    }
    m_browsing = false;
    scrollToFollowTarget(reduceMotion() ? std::nullopt : std::optional(TweenCurve::easeInOut(0.3)), true);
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
                && m_document.contains(LyricsDocument::introID)) {
                id = LyricsDocument::introID;
            } else {
                const auto first = std::find_if(m_document.rows.cbegin(), m_document.rows.cend(),
                                                [](const Row& row) { return row.isLine(); });
                if (first == m_document.rows.cend()) {
                    return;
                }
                id = m_document.contains(0) ? 0 : first->index;
            }
        }
        // A scroll that has nowhere to go does not stop the following.
        if (!m_document.contains(id)) {
            return;
        }
        m_browsing = true;
        ++m_scrollActivity;
        scheduleReturn();
        scrollTo(id, at, std::nullopt);
    });
}

bool LyricsStack::seekable(const Row& row) const
{
    return row.isLine() && m_host.lyrics().kind != LyricSyncKind::staticText && row.line.start
        && std::isfinite(*row.line.start);
}

void LyricsStack::activateRow(int index)
{
    if (index < 0 || index >= m_displayed.lines.size()) {
        return;
    }
    const LyricLine& line = m_displayed.lines[index];
    if (m_host.lyrics().kind == LyricSyncKind::staticText || !line.start || !std::isfinite(*line.start)) {
        return;
    }
    m_browsing = false;
    m_returnTimer.reset();
    m_host.perform(SystemMediaTransport::Command::seek, std::max(*line.start, 0.0));
}

void LyricsStack::openCreditLink(int creditIndex)
{
    for (const Row& row : std::as_const(m_document.rows)) {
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

QRect LyricsStack::rowsMovingOnTheirOwn() const
{
    QRectF moving;
    if (!m_visibility->isVisible() || !m_host.widgetVisible()) {
        return {};
    }
    const qreal offset = scrollOffset();
    // The lift and glow of a sung line reach past its frame.
    const qreal reach = 0.5 * m_document.metrics.fontSize;
    const auto consider = [&](const Row& row) {
        bool own = false;
        if (row.kind == Row::Kind::words && isSung(row.index)) {
            const auto found = m_wordViews.constFind(row.line.id);
            own = found != m_wordViews.constEnd() && (*found)->view.needsFrames();
        } else if (row.kind == Row::Kind::intro || (row.kind == Row::Kind::dots && isSung(row.index))) {
            own = m_host.isPlaying() && !reduceMotion();
        }
        if (own) {
            moving |= row.frame.translated(0, -offset).adjusted(-reach, -reach, reach, reach);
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
    return moving.toAlignedRect().intersected(rect());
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
    const QRect moving = whole ? rect() : rowsMovingOnTheirOwn();
    if (whole || m_movedAsAWhole) {
        invalidate();
    } else {
        invalidate(moving | m_movedOnTheirOwn);
    }
    m_movedAsAWhole = whole;
    m_movedOnTheirOwn = whole ? QRect() : moving;
    updateFrames();
}

CompositedLyricView& LyricsStack::wordView(const LyricLine& line, int index, qreal fontSize)
{
    auto& entry = m_wordViews[line.id];
    if (!entry) {
        entry = std::make_shared<WordLine>();
        entry->view.setHidden(!m_visibility->isVisible(), now());
    }
    CompositedLyricLine next = CompositedLyricLine::read(m_host, line, fontSize, isSung(index));
    const bool still = reduceMotion();
    const qreal scale = devicePixelRatioF();
    if (!entry->applied || !(*entry->applied == next) || entry->reduceMotion != still || entry->scale != scale) {
        // The groups are not compared, so they are only looked up to be used.
        next.groups = m_host.wordGroups(line);
        next.apply(entry->view, scale, still, now());
        entry->applied = std::move(next);
        entry->reduceMotion = still;
        entry->scale = scale;
    }
    return entry->view;
}

const QImage& LyricsStack::rowImage(const Row& row, double blur, qreal& margin)
{
    const qreal scale = devicePixelRatioF();
    ImageKey key{row.kind, row.frame.size(), row.fontSize, scale, row.opposite, row.background, row.text, 0, 0};
    if (row.kind == Row::Kind::words) {
        // An inactive word line stands at its settled position.
        key.settled = LyricMotion::settledPosition(row.line, m_host.interpolatedPosition());
        key.style = int(m_host.effectiveLyricsAnimation());
    }
    RowImage& entry = row.isLine() ? m_lineImages[row.line.id]
                                   : m_otherImages[(quint64(row.kind) << 32) | quint32(row.index)];
    entry.used = true;
    if (!(entry.key == key) || entry.sharp.isNull()) {
        entry.key = key;
        // The old variants' buffers take the new ones.
        for (auto& [quarters, image] : entry.blurred) {
            entry.spare.push_back(std::move(image));
        }
        entry.blurred.clear();
        // Room for the glyphs' padding and the widest blur.
        entry.margin = std::ceil(0.2 * row.fontSize) + 8;
        const QSizeF size = row.frame.size() + QSizeF(2 * entry.margin, 2 * entry.margin);
        entry.sharp = QImage(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
                             QImage::Format_ARGB32_Premultiplied);
        entry.sharp.setDevicePixelRatio(scale);
        entry.sharp.fill(Qt::transparent);
        QPainter painter(&entry.sharp);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF content(QPointF(entry.margin, entry.margin), row.frame.size());
        if (row.kind == Row::Kind::words) {
            wordView(row.line, row.index, row.fontSize).paint(painter, content, now());
        } else {
            const QFont::Weight weight = row.kind == Row::Kind::credit ? QFont::DemiBold
                : row.background                                       ? QFont::Normal
                                                                       : QFont::Bold;
            LyricRowText::paint(painter, row.text, LyricRowText::font(row.fontSize, weight), content, row.opposite,
                                row.link.has_value());
        }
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
    QImage variant;
    if (!entry.spare.empty()) {
        variant = std::move(entry.spare.back());
        entry.spare.pop_back();
    }
    const double deviation = quarters / 4.0 * scale;
    auto gaussian = m_blurs.find(deviation);
    if (gaussian == m_blurs.end()) {
        gaussian = m_blurs.emplace(deviation, GaussianBlur(deviation)).first;
    }
    blurInto(variant, entry.sharp, gaussian->second);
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
        painter.drawImage(frame.topLeft() - QPointF(margin, margin), image);
        break;
    }
    case Row::Kind::intro:
    case Row::Kind::dots: {
        const QSizeF size = InstrumentalDots::size(f);
        const qreal x = row.opposite ? frame.right() - size.width() : frame.left();
        painter.setOpacity(rowOpacity(row.index));
        const bool active = row.kind == Row::Kind::intro || isSung(row.index);
        m_dots.paint(painter, QRectF(QPointF(x, frame.top()), size), f, m_host.interpolatedPosition(), row.gapStart,
                     row.gapEnd, active, reduceMotion());
        break;
    }
    case Row::Kind::words:
        if (isSung(row.index)) {
            painter.setOpacity(rowOpacity(row.index));
            wordView(row.line, row.index, row.fontSize).paint(painter, frame, at);
            break;
        }
        [[fallthrough]];
    case Row::Kind::text: {
        const QImage& image = rowImage(row, rowBlur(row.index), margin);
        painter.setOpacity(rowOpacity(row.index));
        painter.drawImage(frame.topLeft() - QPointF(margin, margin), image);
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
        const auto [first, last] = m_document.rowsBetween(dirty.top() - reach + offset, dirty.bottom() + reach + offset);
        for (qsizetype i = first; i < last; ++i) {
            const Row& row = m_document.rows[i];
            paintRow(painter, row, row.frame.translated(0, -offset), at);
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

void LyricsStack::invalidate(const QRect& area)
{
    m_stale |= area;
    update(area);
}

void LyricsStack::invalidate()
{
    invalidate(rect());
}

void LyricsStack::trimCaches()
{
    auto trim = [](auto& images) {
        if (images.size() > imageCacheBound) {
            for (auto it = images.begin(); it != images.end();) {
                it = it->used ? std::next(it) : images.erase(it);
            }
        }
        for (RowImage& image : images) {
            image.used = false;
        }
    };
    trim(m_lineImages);
    trim(m_otherImages);
    // A word line keeps its view while it is sung or its row is painted
    // from an image near the view.
    if (m_wordViews.size() > imageCacheBound) {
        QSet<QUuid> sung;
        for (const int index : std::as_const(m_singing)) {
            if (index >= 0 && index < m_displayed.lines.size()) {
                sung.insert(m_displayed.lines[index].id);
            }
        }
        for (auto it = m_wordViews.begin(); it != m_wordViews.end();) {
            it = sung.contains(it.key()) || m_lineImages.contains(it.key()) ? std::next(it) : m_wordViews.erase(it);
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
    }
    const QRect stale = (m_stale & area).boundingRect();
    if (renderLayer(m_layer, now(), stale)) {
        m_stale -= stale;
    }
    QPainter painter(this);
    drawLayer(painter, m_layer, area);
}

void LyricsStack::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
    updateRowTargets(Cause::none);
    invalidate();
}

void LyricsStack::wheelEvent(QWheelEvent* event)
{
    // Every wheel event, a gesture's momentum included, is one unit of the
    // user's scrolling; it still scrolls.
    userScrolled();
    const qreal delta = !event->pixelDelta().isNull()
        ? qreal(event->pixelDelta().y())
        : qreal(event->angleDelta().y()) / 120.0 * m_document.metrics.fontSize;
    m_offset = std::clamp(m_offset - delta, qreal(0), m_document.maximumOffset());
    // The rows move under a pointer that stands still.
    const Row* row = m_document.rowAt(event->position() + QPointF(0, m_offset));
    setHovered(row && row->isLine() ? std::optional(row->index) : std::nullopt);
    invalidate();
    event->accept();
}

void LyricsStack::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_down = event->globalPosition();
    m_dragged = false;
    const Row* row = m_document.rowAt(event->position() + QPointF(0, scrollOffset()));
    m_pressedRow = row ? std::optional(int(row - m_document.rows.constData())) : std::nullopt;
    event->accept();
}

void LyricsStack::mouseMoveEvent(QMouseEvent* event)
{
    const Row* row = m_document.rowAt(event->position() + QPointF(0, scrollOffset()));
    setHovered(row && row->isLine() ? std::optional(row->index) : std::nullopt);
    setCursor(row && row->kind == Row::Kind::credit && row->link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_down && !m_dragged && (event->buttons() & Qt::LeftButton)
        && QLineF(*m_down, event->globalPosition()).length() >= dragThreshold) {
        // A press that moves drags the window instead.
        m_dragged = true;
        m_mover.beginDrag(window(), event->globalPosition());
    } else if (m_dragged) {
        // Only where the window manager declined the move does it follow here.
        m_mover.dragTo(window(), event->globalPosition());
    }
}

void LyricsStack::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool click = m_down && !m_dragged && QLineF(*m_down, event->globalPosition()).length() < dragThreshold;
    if (m_dragged) {
        m_mover.endDrag(window());
    }
    const std::optional<int> pressed = m_pressedRow;
    m_down.reset();
    m_dragged = false;
    m_pressedRow.reset();
    if (!click || !pressed || *pressed >= m_document.rows.size() || !rect().contains(event->position().toPoint())) {
        return;
    }
    const Row& row = m_document.rows[*pressed];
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
