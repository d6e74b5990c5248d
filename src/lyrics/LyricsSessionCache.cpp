/*
 * Passes the fixed capacity to LruCache and creates the shared instance on first use.
 */
#include "LyricsSessionCache.h"

namespace vt {

LyricsSessionCache::LyricsSessionCache() : LruCache(capacity)
{
}

LyricsSessionCache& LyricsSessionCache::shared()
{
    static LyricsSessionCache cache;
    return cache;
}

} // namespace vt
