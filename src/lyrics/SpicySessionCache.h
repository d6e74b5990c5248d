#pragma once

#include "SpicyLyricsResult.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

namespace vt {

// Lyrics replies and rate-limit cooldowns for the life of the process; nothing
// is stored on disk. Each operation is atomic and may be called from any
// thread. `now` is the caller's monotonic time in seconds.
class SpicySessionCache {
public:
    struct Entry {
        // None records that the service has no lyrics for the track.
        std::optional<SpicyLyricsResult> result;
        double expires = 0;
        double inserted = 0;
    };

    static constexpr double resultLifetime = 86400;
    static constexpr double negativeLifetime = 300;
    static constexpr int capacity = 40;
    static constexpr double minimumCooldown = 1;
    static constexpr double maximumCooldown = 86400;

    static SpicySessionCache& shared();

    std::optional<Entry> value(const QString& key, double now);
    void insert(const QString& key, std::optional<SpicyLyricsResult> result, double now);
    // Never negative.
    double remainingCooldown(const QString& key, double now) const;
    void setCooldown(const QString& key, double seconds, double now);

    int count() const;

private:
    mutable QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    QHash<QString, double> m_cooldowns;
};

} // namespace vt
