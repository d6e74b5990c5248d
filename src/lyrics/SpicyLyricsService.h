#pragma once

#include "SpicyLyricsResult.h"
#include "SpicySessionCache.h"

#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/Endpoints.h"
#include "core/MusicSnapshot.h"
#include "core/UserError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonParseError>
#include <QString>
#include <QUrl>
#include <QCoroTask>

#include <optional>

namespace vt {

class HttpClient;

// A reply body that is not JSON (or whose top level is neither an object nor
// an array), as the JSON reader reports it.
class JsonReadError : public UserError {
public:
    explicit JsonReadError(const QJsonParseError& error);

    const QJsonParseError& error() const { return m_error; }

private:
    QJsonParseError m_error;
};

// What a lyrics load talks to. Tests point it at the fake server, a manual
// clock and a cache of their own.
struct SpicyEnvironment {
    const Endpoints* endpoints = &Endpoints::shipped();
    Clock* clock = &Clock::system();
    SpicySessionCache* cache = &SpicySessionCache::shared();
};

namespace SpicyLyricsService {

// Spotify track identity. Pure functions, safe on any thread.

// The bare 22-character identifier of a bare identifier, a track URI or a
// track link; nothing for anything else. Nothing is trimmed.
std::optional<QString> trackID(const QString& text, const Endpoints& endpoints = Endpoints::shipped());

// The identifier a report carries by itself: Spotify desktop's track URI, or a
// Now Playing report of the Spotify application that holds a URI or link.
std::optional<QString> nativeSpotifyID(const MusicSnapshot& snapshot,
                                       const Endpoints& endpoints = Endpoints::shipped());

// Title, artist, album and the duration rounded to whole seconds (halves away
// from zero), joined by U+001F. A duration that is not finite or does not fit
// 64 bits counts as 0.
QString recordingKey(const MusicSnapshot& snapshot);

// The base of the public lyrics backend (its path ends in "/v1/public"); empty
// while the backend is not configured.
QUrl publicBackendURL(const Endpoints& endpoints = Endpoints::shipped());

// Reply parsing. Throws JsonReadError for a body that is not JSON, otherwise
// SpicyLyricsError. Every line and word gets a new id.
SpicyLyricsResult parse(const QByteArray& body, const QString& expectedID,
                        const Endpoints& endpoints = Endpoints::shipped());

// The lyrics of one track, or nothing when the service has none.
// publicAccess and viaBackend pick the mode: both true is the public backend
// (empty key), both false is direct access with a publishable key, viaBackend
// alone is the private backend. `session`, when given, is used as it is and
// stays open; otherwise a session that refuses redirects is made for the call.
// Throws SpicyLyricsError, NetworkError, JsonReadError or Cancelled.
QCoro::Task<std::optional<SpicyLyricsResult>> load(QString trackID, QString key, bool viaBackend,
                                                   HttpClient* session, bool publicAccess,
                                                   CancelToken token = {}, SpicyEnvironment environment = {});

// The cooldown for a Retry-After value: seconds or an HTTP date, held to
// 1...86400; 60 when absent or unreadable.
double retryDelay(const std::optional<QString>& value, const QDateTime& now);

// Where a private backend would be; a reserved name that never resolves.
QUrl privateBackendURL();

} // namespace SpicyLyricsService

} // namespace vt
