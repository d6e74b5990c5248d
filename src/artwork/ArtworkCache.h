#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>

#include <list>
#include <optional>

namespace vt {

// Decoded covers kept for the session, at most 40 entries and 64 MiB of cost;
// the least recently used go first. Safe to use from any thread.
class ArtworkCache {
public:
    static constexpr int defaultCountLimit = 40;
    static constexpr qint64 defaultCostLimit = 64 * 1024 * 1024;

    explicit ArtworkCache(int countLimit = defaultCountLimit, qint64 costLimit = defaultCostLimit);

    ArtworkCache(const ArtworkCache&) = delete;
    ArtworkCache& operator=(const ArtworkCache&) = delete;

    // The process's cache; lives as long as the process.
    static ArtworkCache& shared();

    std::optional<QImage> image(const QString& key);
    // An entry whose cost alone passes the limit is not kept.
    void insert(const QString& key, const QImage& image, qint64 cost);

    int count() const;
    qint64 totalCost() const;

private:
    struct Entry {
        QString key;
        QImage image;
        qint64 cost;
    };

    void evict();

    const int m_countLimit;
    const qint64 m_costLimit;
    mutable QMutex m_mutex;
    // Most recently used first.
    std::list<Entry> m_entries;
    QHash<QString, std::list<Entry>::iterator> m_index;
    qint64 m_totalCost = 0;
};

} // namespace vt
