#include "PlaybackSyncedLine.h"

#include "LyricViewHost.h"

#include <utility>

namespace vt {

PlaybackSyncedLine::PlaybackSyncedLine(const LyricViewHost& host) : m_host(host)
{
}

bool PlaybackSyncedLine::update(const LyricLine& line, qreal fontSize, bool isActive, qreal scale, bool reduceMotion,
                                double now)
{
    CompositedLyricLine next = CompositedLyricLine::read(m_host, line, fontSize, isActive);
    // Reduce Motion and the scale are not among the compared inputs, but
    // each must reach the view at once.
    if (m_applied && sameConfiguration(*m_applied, next) && m_reduceMotion == reduceMotion && m_scale == scale) {
        if (*m_applied == next) {
            return false;
        }
        // The playing line's position moves on every frame: the view's
        // fragments stand, its clock follows.
        m_view.synchronize(next.position, next.playing, now);
        m_applied = std::move(next);
        return true;
    }
    // The groups are not compared, so they are only looked up to be used.
    next.groups = m_host.wordGroups(line);
    // A new position only moves the clock, which the changes handed out
    // follow; anything else can change every fragment.
    if (next.apply(m_view, scale, reduceMotion, now) != CompositedLyricView::Change::nothing) {
        m_handedOut.reset();
    }
    m_applied = std::move(next);
    m_reduceMotion = reduceMotion;
    m_scale = scale;
    return true;
}

QRegion PlaybackSyncedLine::takeChangedArea(const QRectF& rect, double now)
{
    const double time = m_view.clockTime(now);
    const std::optional<double> from = std::exchange(m_handedOut, time);
    if (!from || rect != std::exchange(m_handedOutRect, rect)) {
        return m_view.paintedArea(rect);
    }
    return m_view.changedArea(rect, *from, time);
}

} // namespace vt
