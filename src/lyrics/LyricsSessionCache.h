#pragma once

#include "core/LruCache.h"
#include "core/LyricsTimeline.h"

#include <QString>

namespace vt {

// LRCLIB timelines found during this session, least recently used evicted
// first. Each operation is atomic and may be called from any thread.
class LyricsSessionCache : public LruCache<QString, LyricsTimeline> {
public:
    static constexpr int capacity = 30;

    LyricsSessionCache();

    static LyricsSessionCache& shared();
};

} // namespace vt
