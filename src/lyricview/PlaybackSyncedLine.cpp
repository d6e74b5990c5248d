#include "PlaybackSyncedLine.h"

#include "LyricViewHost.h"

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
    if (m_applied && *m_applied == next && m_reduceMotion == reduceMotion && m_scale == scale) {
        return false;
    }
    // The groups are not compared, so they are only looked up to be used.
    next.groups = m_host.wordGroups(line);
    next.apply(m_view, scale, reduceMotion, now);
    m_applied = std::move(next);
    m_reduceMotion = reduceMotion;
    m_scale = scale;
    return true;
}

} // namespace vt
