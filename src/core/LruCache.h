#pragma once

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <limits>
#include <list>
#include <optional>

namespace vt {

// Values kept under a count and a total cost, the least recently used going
// first. Every operation is atomic, so the cache may be used from any thread.
template <class Key, class Value>
class LruCache {
public:
    explicit LruCache(int countLimit, qint64 costLimit = std::numeric_limits<qint64>::max())
        : m_countLimit(countLimit), m_costLimit(costLimit)
    {
    }

    LruCache(const LruCache&) = delete;
    LruCache& operator=(const LruCache&) = delete;

    // A hit becomes the most recently used entry.
    std::optional<Value> value(const Key& key)
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_index.constFind(key);
        if (found == m_index.constEnd()) {
            return std::nullopt;
        }
        m_entries.splice(m_entries.begin(), m_entries, found.value());
        return m_entries.front().value;
    }

    // Replaces what `key` held. An entry whose cost alone passes the limit, or
    // a negative cost, is not kept.
    void insert(const Key& key, Value value, qint64 cost = 0)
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
        m_entries.push_front(Entry{key, std::move(value), cost});
        m_index.insert(key, m_entries.begin());
        m_totalCost += cost;
        while (!m_entries.empty() && (int(m_entries.size()) > m_countLimit || m_totalCost > m_costLimit)) {
            const Entry& oldest = m_entries.back();
            m_totalCost -= oldest.cost;
            m_index.remove(oldest.key);
            m_entries.pop_back();
        }
    }

    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return int(m_entries.size());
    }

    qint64 totalCost() const
    {
        QMutexLocker lock(&m_mutex);
        return m_totalCost;
    }

private:
    struct Entry {
        Key key;
        Value value;
        qint64 cost;
    };

    const int m_countLimit;
    const qint64 m_costLimit;
    mutable QMutex m_mutex;
    // Most recently used first.
    std::list<Entry> m_entries;
    QHash<Key, typename std::list<Entry>::iterator> m_index;
    qint64 m_totalCost = 0;
};

} // namespace vt
