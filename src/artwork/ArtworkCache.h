#pragma once

#include "core/LruCache.h"

#include <QImage>
#include <QString>

#include <optional>

namespace vt {

// Decoded covers kept for the session, at most 40 entries and 64 MiB of cost;
// the least recently used go first. Safe to use from any thread.
class ArtworkCache : public LruCache<QString, QImage> {
public:
    static constexpr int defaultCountLimit = 40;
    static constexpr qint64 defaultCostLimit = 64 * 1024 * 1024;

    explicit ArtworkCache(int countLimit = defaultCountLimit, qint64 costLimit = defaultCostLimit);

    // The process's cache; lives as long as the process.
    static ArtworkCache& shared();

    std::optional<QImage> image(const QString& key) { return value(key); }
};

} // namespace vt
