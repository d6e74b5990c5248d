#pragma once

#include "SpicyLyricsParser.h"
#include "SpicyLyricsResult.h"
#include "SpicySessionCache.h"
#include "SpicyTrackIdentity.h"

#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/Endpoints.h"
#include "core/MusicSnapshot.h"
#include "core/UserError.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace vt {

class HttpClient;

// What a lyrics load talks to. Tests point it at the fake server, a manual
// clock and a cache of their own.
struct SpicyEnvironment {
    const Endpoints* endpoints = &Endpoints::shipped();
    Clock* clock = &Clock::system();
    SpicySessionCache* cache = &SpicySessionCache::shared();
};

// The Spicy Lyrics client.
namespace SpicyLyricsService {

// The lyrics of one track, or nothing when the service has none.
// publicAccess and viaBackend pick the mode: both true is the public backend
// (empty key), both false is direct access with a publishable key, viaBackend
// alone is the private backend. `session`, when given, is used as it is and
// stays open; otherwise a session that refuses redirects is made for the call.
// Throws SpicyLyricsError, NetworkError, JsonReadError or Cancelled.
QCoro::Task<std::optional<SpicyLyricsResult>> load(QString trackID, QString key, bool viaBackend, HttpClient* session,
                                                   bool publicAccess, CancelToken token = {},
                                                   SpicyEnvironment environment = {});

// The cooldown for a Retry-After value: seconds or an HTTP date, held to
// 1...86400; 60 when absent or unreadable.
double retryDelay(const std::optional<QString>& value, const QDateTime& now);

} // namespace SpicyLyricsService

} // namespace vt
