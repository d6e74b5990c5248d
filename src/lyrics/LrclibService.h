#pragma once

#include "LRCLIBResponse.h"
#include "LrclibMatch.h"
#include "LyricsSessionCache.h"

#include "core/CancelToken.h"
#include "core/Endpoints.h"
#include "core/LyricsTimeline.h"
#include "core/MusicSnapshot.h"

#include <QCoroTask>

namespace vt {

class HttpClient;

// What an LRCLIB load talks to. Tests point it at the fake server and a cache
// of their own.
struct LrclibEnvironment {
    const Endpoints* endpoints = &Endpoints::shipped();
    // The process-wide session (redirects followed) when null.
    HttpClient* session = nullptr;
    LyricsSessionCache* cache = &LyricsSessionCache::shared();
};

// The LRCLIB client.
namespace LyricsService {

// Asks the exact-match and the search endpoints at once and takes the first
// timed answer; falls back to plain lyrics, then to the player's own. Only
// cancellation is thrown; every failure becomes a timeline.
QCoro::Task<LyricsTimeline> load(MusicSnapshot snapshot, CancelToken token = {}, LrclibEnvironment environment = {});

} // namespace LyricsService

} // namespace vt
