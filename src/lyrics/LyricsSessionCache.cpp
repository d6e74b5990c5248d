#include "LyricsSessionCache.h"

#include <QMutexLocker>

namespace vt {

LyricsSessionCache& LyricsSessionCache::shared()
{
    static LyricsSessionCache cache;
    return cache;
}

std::optional<LyricsTimeline> LyricsSessionCache::value(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd()) {
        return std::nullopt;
    }
    m_recency.removeOne(key);
    m_recency.append(key);
    return *found;
}

void LyricsSessionCache::insert(const LyricsTimeline& timeline, const QString& key)
{
    QMutexLocker lock(&m_mutex);
    m_values.insert(key, timeline);
    m_recency.removeOne(key);
    m_recency.append(key);
    while (m_recency.size() > capacity) {
        m_values.remove(m_recency.takeFirst());
    }
}

int LyricsSessionCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_values.size());
}

} // namespace vt
