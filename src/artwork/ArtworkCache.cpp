/*
 * Provides one cover cache for the process, created on first use.
 */
#include "ArtworkCache.h"

namespace vt {

ArtworkCache::ArtworkCache(int countLimit, qint64 costLimit) : LruCache(countLimit, costLimit)
{
}

ArtworkCache& ArtworkCache::shared()
{
    static ArtworkCache cache;
    return cache;
}

} // namespace vt
