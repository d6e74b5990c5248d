#pragma once

#include "LyricsSessionCache.h"

#include "core/CancelToken.h"
#include "core/Endpoints.h"
#include "core/LyricsTimeline.h"
#include "core/MusicSnapshot.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>
#include <QCoroTask>

#include <optional>

namespace vt {

class HttpClient;

// One LRCLIB record as the service sends it.
struct LRCLIBResponse {
    std::optional<QString> trackName;
    std::optional<QString> artistName;
    std::optional<QString> albumName;
    std::optional<double> duration;
    bool instrumental = false;
    // Decoded, never consulted.
    std::optional<bool> hasWordSync;
    std::optional<QString> plainLyrics;
    std::optional<QString> syncedLyrics;
    std::optional<QString> lyricsfile;

    // Strict: nothing when "instrumental" is not a Boolean or another known
    // key holds a value of the wrong type. A null counts as absent.
    static std::optional<LRCLIBResponse> fromJson(const QJsonObject& object);
};

// What an LRCLIB load talks to. Tests point it at the fake server and a cache
// of their own.
struct LrclibEnvironment {
    const Endpoints* endpoints = &Endpoints::shipped();
    // The process-wide session (redirects followed) when null.
    HttpClient* session = nullptr;
    LyricsSessionCache* cache = &LyricsSessionCache::shared();
};

namespace LyricsService {

// Untimed lines, one per non-blank text line, trimmed.
LyricsTimeline fallback(QStringView text, const QString& provider);

// The best form a record offers: word-timed, then line-timed, then plain.
LyricsTimeline timeline(const LRCLIBResponse& record, double duration);

struct LookupFields {
    QString title;
    QString artist;
};

// Now Playing reports get their video tags and "Artist - Topic" names cleaned
// up; other sources are used as they are.
LookupFields lookupFields(const MusicSnapshot& snapshot);

// Lookup title, lookup artist, album and whole seconds, joined by U+001F.
QString cacheKey(const MusicSnapshot& snapshot);

// The comparison form: case and diacritics folded, words of letters and
// numbers joined by single spaces. Independent of the locale.
QString normalized(QStringView text);

int score(const LRCLIBResponse& record, const MusicSnapshot& snapshot);

// The best-scoring search record with the same title and artist, the earlier
// one at equal scores.
std::optional<LRCLIBResponse> bestMatch(const QList<LRCLIBResponse>& records, const MusicSnapshot& snapshot);

// Asks the exact-match and the search endpoints at once and takes the first
// timed answer; falls back to plain lyrics, then to the player's own. Only
// cancellation is thrown; every failure becomes a timeline.
QCoro::Task<LyricsTimeline> load(MusicSnapshot snapshot, CancelToken token = {}, LrclibEnvironment environment = {});

} // namespace LyricsService

} // namespace vt
