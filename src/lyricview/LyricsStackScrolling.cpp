/*
 * Decides where the lyric column scrolls, and whether along a curve or at once, when the followed
 * line changes, the timing finishes or the user scrolls. Moves to a row go through scrollTo(),
 * which repaints only if the scroller reports a change. While the scroller is browsing,
 * followChanged() and finishedChanged() leave the column where the user put it; wheel and edge
 * scrolls call browse() to bring that about.
 */
#include "LyricsStack.h"

#include "LyricViewHost.h"

#include "model/LyricMotion.h"

#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

using Row = LyricsDocument::Row;

} // namespace

void LyricsStack::followChanged(int follow)
{
    const int seen = m_lastFollowJump;
    // Updated before the early return, so a jump made while browsing is not taken for a new one at
    // the next change. If the revision went from 3 to 4, the curve below is empty and no spring is
    // used.
    m_lastFollowJump = m_host.playbackJumpRevision();
    // Stored even when nothing scrolls now, because finishedChanged() and scrollToFollowTarget()
    // return to it later.
    m_shownFollow = follow;
    if (m_timing.finished() || m_scroller.browsing()) {
        return;
    }
    const std::optional<TweenCurve> curve =
        reduceMotion() || m_lastFollowJump != seen ? std::nullopt : std::optional(TweenCurve::spring(0.42, 0.92));
    deferred([this, follow, curve] {
        // Asked again because the user may have begun to scroll before the deferred call runs.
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
        m_scroller.browse();
        scrollTo(id, at, std::nullopt);
    });
}

void LyricsStack::wheelEvent(QWheelEvent* event)
{
    // Every wheel event, a gesture's momentum included, is one unit of the
    // user's scrolling; it still scrolls.
    userScrolled();
    // Pixel deltas are used as they come; otherwise 120 angle units scroll by one font size, so 60
    // at size 28 gives 14.
    const qreal delta = !event->pixelDelta().isNull()
        ? qreal(event->pixelDelta().y())
        : qreal(event->angleDelta().y()) / 120.0 * m_document.metrics.fontSize;
    m_scroller.scrollBy(delta);
    // The rows move under a pointer that stands still.
    const Row* row = m_document.rowAt(event->position() + QPointF(0, scrollOffset()));
    setHovered(row && row->isLine() ? std::optional(row->index) : std::nullopt);
    invalidate();
    event->accept();
}

} // namespace vt
