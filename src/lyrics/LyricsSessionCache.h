#pragma once

#include "core/LyricsTimeline.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

namespace vt {

// LRCLIB timelines found during this session, least recently used evicted
// first. Each operation is atomic and may be called from any thread.
class LyricsSessionCache {
public:
    static constexpr int capacity = 30;

    static LyricsSessionCache& shared();

    // A hit becomes the most recently used entry.
    std::optional<LyricsTimeline> value(const QString& key);
    void insert(const LyricsTimeline& timeline, const QString& key);

    int count() const;

private:
    mutable QMutex m_mutex;
    QHash<QString, LyricsTimeline> m_values;
    // Least recently used first; every key once.
    QStringList m_recency;
};

} // namespace vt
