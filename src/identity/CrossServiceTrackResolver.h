#pragma once

#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/Endpoints.h"
#include "core/MusicSnapshot.h"
#include "core/UserError.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <map>

namespace vt {

class HttpClient;

// A failure of the catalog resolve service (domain "Versetide.Catalog"): an
// unexpected status carries it as its code, a known reason code 0.
class CatalogError : public UserError {
public:
    CatalogError(int code, QString message);

    static constexpr const char* domain = "Versetide.Catalog";
    int code() const { return m_code; }

private:
    int m_code;
};

// Asks the public lyrics backend which Spotify recordings a song is. Answers
// are cached per recording for an hour, an answer without identifiers for a
// minute. Main thread; requests do not block it.
class CrossServiceTrackResolver {
public:
    static constexpr int maxCandidates = 4;
    static constexpr qint64 maxReplyBytes = 4096;
    static constexpr int cacheCeiling = 60;

    explicit CrossServiceTrackResolver(const Endpoints& endpoints = Endpoints::shipped(),
                                       Clock& clock = Clock::system());

    // Zero to four distinct track identifiers, most likely first. Throws
    // CatalogError, NetworkError, DecodingError or Cancelled. `session`, when
    // given, is used as it is; otherwise one that refuses redirects is made.
    QCoro::Task<QStringList> candidates(MusicSnapshot snapshot, HttpClient* session = nullptr, CancelToken token = {});

    // Forgets the song's answer, so the next call asks again.
    void invalidate(const MusicSnapshot& snapshot);

    int cachedEntries() const { return int(m_cache.size()); }

private:
    struct Entry {
        QStringList ids;
        double expires = 0;
    };

    static QString cacheKey(const MusicSnapshot& snapshot);
    void store(const QString& key, const QStringList& ids);

    const Endpoints& m_endpoints;
    Clock& m_clock;
    std::map<QString, Entry> m_cache;
};

} // namespace vt
