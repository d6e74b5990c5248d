#include "ArtworkCache.h"

#include <QMutexLocker>

namespace vt {

ArtworkCache::ArtworkCache(int countLimit, qint64 costLimit) : m_countLimit(countLimit), m_costLimit(costLimit) {}

ArtworkCache& ArtworkCache::shared()
{
    static ArtworkCache cache;
    return cache;
}

std::optional<QImage> ArtworkCache::image(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_index.constFind(key);
    if (found == m_index.constEnd()) {
        return std::nullopt;
    }
    m_entries.splice(m_entries.begin(), m_entries, found.value());
    return m_entries.front().image;
}

void ArtworkCache::insert(const QString& key, const QImage& image, qint64 cost)
{
    QMutexLocker lock(&m_mutex);
    if (const auto found = m_index.find(key); found != m_index.end()) {
        m_totalCost -= found.value()->cost;
        m_entries.erase(found.value());
        m_index.erase(found);
    }
    if (cost < 0 || cost > m_costLimit || m_countLimit <= 0) {
        return;
    }
    m_entries.push_front(Entry{key, image, cost});
    m_index.insert(key, m_entries.begin());
    m_totalCost += cost;
    evict();
}

int ArtworkCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

qint64 ArtworkCache::totalCost() const
{
    QMutexLocker lock(&m_mutex);
    return m_totalCost;
}

void ArtworkCache::evict()
{
    while (!m_entries.empty() && (int(m_entries.size()) > m_countLimit || m_totalCost > m_costLimit)) {
        const Entry& oldest = m_entries.back();
        m_totalCost -= oldest.cost;
        m_index.remove(oldest.key);
        m_entries.pop_back();
    }
}

} // namespace vt
