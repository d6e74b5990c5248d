/*
 * Holds the column's scroll offset, either resting in m_offset or computed from a running glide.
 * scrollTo() starts a glide or jumps, and settle() or stop() turns the glide back into a resting
 * offset. The user's scrolling goes through scrollBy() and browse(), whose timer hands the column
 * back through the `returned` callback.
 */
#include "LyricScroller.h"

#include "LyricsDocument.h"

#include "core/Clock.h"
#include "platform/Accessibility.h"
#include "platform/FrameClock.h"

#include <algorithm>

namespace vt {

namespace {

constexpr double browseReturnDelay = 3.0;

} // namespace

LyricScroller::LyricScroller(const LyricsDocument& document, FrameClock& frameClock, Accessibility& accessibility,
                             Clock& clock, std::function<void()> returned)
    : m_document(document), m_frameClock(frameClock), m_accessibility(accessibility), m_clock(clock),
      m_returned(std::move(returned))
{
}

LyricScroller::~LyricScroller() = default;

qreal LyricScroller::offset() const
{
    if (!m_glide) {
        return m_offset;
    }
    const double elapsed = m_frameClock.now() - m_glide->start;
    // The target is looked up at each call, so a relayout during a glide bends it to the row's new
    // place. From 100 to 300 at progress 0.25 the offset is 150. Should the row be gone, the glide
    // stays at its start.
    const qreal target = m_document.scrollOffset(m_glide->id, m_glide->anchor).value_or(m_glide->from);
    if (m_glide->curve.isFinished(elapsed)) {
        return target;
    }
    return m_glide->from + (target - m_glide->from) * m_glide->curve.progress(elapsed);
}

bool LyricScroller::scrollTo(int id, QPointF anchor, std::optional<TweenCurve> curve)
{
    const auto target = m_document.scrollOffset(id, anchor);
    if (!target) {
        return false;
    }
    m_followed = std::pair{id, anchor};
    if (!curve || m_accessibility.reduceMotion() || curve->duration() <= 0) {
        m_offset = *target;
        m_glide.reset();
    } else {
        // offset() is read while the old glide is still set, so a new glide continues from the
        // place on screen.
        m_offset = offset();
        m_glide = Glide{id, anchor, m_offset, m_frameClock.now(), *curve};
    }
    return true;
}

void LyricScroller::stop()
{
    if (m_glide) {
        m_offset = offset();
        m_glide.reset();
    }
}

void LyricScroller::settle(double time)
{
    if (m_glide && m_glide->curve.isFinished(time - m_glide->start)) {
        m_offset = offset();
        m_glide.reset();
    }
}

void LyricScroller::scrollBy(qreal delta)
{
    // A positive delta moves towards the top: 100 with a delta of 30 becomes 70. A running glide
    // hides m_offset from offset(), so stop() has to come first for the move to show.
    m_offset = std::clamp(m_offset - delta, qreal(0), m_document.maximumOffset());
}

void LyricScroller::browse()
{
    m_browsing = true;
    ++m_activity;
    // Every new scroll restarts the wait.
    m_returnTimer = m_clock.schedule(browseReturnDelay, [this] {
        if (!m_browsing) {
            return;
        }
        // Cleared before the callback, which therefore sees browsing() as false.
        m_browsing = false;
        m_returned();
    });
}

void LyricScroller::stopBrowsing()
{
    m_browsing = false;
    m_returnTimer.reset();
}

void LyricScroller::reset(bool endBrowsing)
{
    if (endBrowsing) {
        stopBrowsing();
    }
    m_glide.reset();
    // The remembered row belongs to the old document, and relaid() would otherwise look it up in
    // the new one.
    m_followed.reset();
    // A new document starts at its top: the old song's offset would hold a
    // short one (a message) above the viewport.
    m_offset = 0;
}

void LyricScroller::relaid()
{
    // Following holds its row where it was through a relayout.
    if (!m_browsing && !m_glide && m_followed) {
        if (const auto offset = m_document.scrollOffset(m_followed->first, m_followed->second)) {
            m_offset = *offset;
        }
    }
    // The document may have become shorter, also while the user browses.
    m_offset = std::clamp(m_offset, qreal(0), m_document.maximumOffset());
}

} // namespace vt
