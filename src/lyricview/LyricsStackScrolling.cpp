#include "LyricsStack.h"

#include "LyricViewHost.h"

#include "core/Clock.h"
#include "model/LyricMotion.h"

#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

using Row = LyricsDocument::Row;

constexpr double browseReturnDelay = 3.0;

} // namespace

void LyricsStack::followChanged(int follow)
{
    const int seen = m_lastFollowJump;
    m_lastFollowJump = m_host.playbackJumpRevision();
    m_shownFollow = follow;
    if (m_timing.finished() || m_browsing) {
        return;
    }
    const std::optional<TweenCurve> curve =
        reduceMotion() || m_lastFollowJump != seen ? std::nullopt : std::optional(TweenCurve::spring(0.42, 0.92));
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

} // namespace vt
