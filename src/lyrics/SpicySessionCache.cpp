/*
 * Remembers lyrics answers and rate-limit cooldowns in memory, each with the moment it ends.
 * Callers pass in the current time, so every call must use the same clock for the comparisons to
 * hold. One mutex guards both tables, and values are handed out as copies that stay valid after it
 * is released.
 */
#include "SpicySessionCache.h"

#include <QMutexLocker>

#include <algorithm>

namespace vt {

SpicySessionCache& SpicySessionCache::shared()
{
    static SpicySessionCache cache;
    return cache;
}

std::optional<SpicySessionCache::Entry> SpicySessionCache::value(const QString& key, double now)
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_entries.constFind(key);
    if (found == m_entries.cend()) {
        return std::nullopt;
    }
    if (found->expires <= now) {
        m_entries.erase(found);
        return std::nullopt;
    }
    return *found;
}

void SpicySessionCache::insert(const QString& key, std::optional<SpicyLyricsResult> result, double now)
{
    QMutexLocker lock(&m_mutex);
    // Expired entries go first, so a live one is evicted only when capacity is still reached
    // without them.
    m_entries.removeIf([now](const auto& entry) { return entry.value().expires <= now; });
    if (m_entries.size() >= capacity) {
        // The oldest goes even when `key` is already held: replacing an entry
        // makes room like a new one.
        auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                       [](const Entry& a, const Entry& b) { return a.inserted < b.inserted; });
        m_entries.erase(oldest);
    }
    const double lifetime = result ? resultLifetime : negativeLifetime;
    m_entries.insert(key, Entry{std::move(result), now + lifetime, now});
}

double SpicySessionCache::remainingCooldown(const QString& key, double now) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_cooldowns.constFind(key);
    if (found == m_cooldowns.cend()) {
        return 0;
    }
    // A cooldown ending at 100 gives 40 at time 60, and 0 rather than -30 at time 130.
    return std::max(0.0, *found - now);
}

void SpicySessionCache::setCooldown(const QString& key, double seconds, double now)
{
    QMutexLocker lock(&m_mutex);
    m_cooldowns.removeIf([now](const auto& entry) { return entry.value() <= now; });
    m_cooldowns.insert(key, now + std::clamp(seconds, minimumCooldown, maximumCooldown));
}

int SpicySessionCache::count() const
{
    // Expired entries still count until value() or insert() drops them.
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

} // namespace vt
