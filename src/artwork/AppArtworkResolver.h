#pragma once

#include "AppArtworkSource.h"
#include "ArtworkCache.h"
#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/Endpoints.h"
#include "core/HttpClient.h"
#include "core/MusicSnapshot.h"
#include "core/SerialExecutor.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

namespace vt {

class NativePlayerAutomation;
class NowPlayingArtworkReader;

// Finds the best cover for a song from the places the artwork source allows:
// the report's bytes and address, Music, Now Playing, a Spotify cover address
// and the catalog. Downloads are https only, 4 seconds and 20 MiB each; a
// wide cover (600 pixels or more) ends the search and is cached. Runs on the
// main thread and must outlive its loads.
class AppArtworkResolver {
public:
    static constexpr int wideWidth = 600;
    static constexpr qint64 downloadLimit = 20 * 1024 * 1024;
    // A search reply of 25 results is tens of kilobytes.
    static constexpr qint64 searchReplyLimit = 4 * 1024 * 1024;
    static constexpr double requestTimeout = 4;

    // Raw artwork bytes of Music's current track while it is still `trackID`;
    // may throw.
    using MusicArtwork = std::function<QCoro::Task<std::optional<QByteArray>>(QString trackID, CancelToken token)>;
    // The Now Playing item's cover when it belongs to the song; may throw.
    using NowPlayingArtwork =
        std::function<QCoro::Task<std::optional<QImage>>(MusicSnapshot snapshot, CancelToken token)>;

    // A missing source is never asked.
    struct Sources {
        MusicArtwork musicArtwork;
        NowPlayingArtwork nowPlaying;
    };

    // `session` carries the catalog search; covers go through the resolver's
    // own https-only session.
    AppArtworkResolver(Endpoints endpoints, HttpClient& session, Clock& clock, Sources sources = {},
                       ArtworkCache& cache = ArtworkCache::shared());
    ~AppArtworkResolver();

    AppArtworkResolver(const AppArtworkResolver&) = delete;
    AppArtworkResolver& operator=(const AppArtworkResolver&) = delete;

    // Never fails: every failing step just gives no image. A cancelled load
    // gives nothing and caches nothing.
    QCoro::Task<std::optional<QImage>> load(MusicSnapshot snapshot, AppArtworkSource source,
                                            std::optional<QUrl> spotifyArtworkURL, CancelToken token = {});

    // An https cover, trying the widened address first; nothing on any failure.
    QCoro::Task<std::optional<QImage>> remote(QUrl url, CancelToken token = {});

    // The session covers are downloaded with (redirects https to https only).
    HttpClient& coverSession() { return m_covers; }

    static int pixelWidth(const QImage& image);
    // The address to try, preceded by its 1200-pixel form on the image hosts:
    // the first host with its subdomains, the others exactly.
    static QList<QUrl> artworkURLs(const QUrl& url, const QStringList& imageHosts);
    QList<QUrl> artworkURLs(const QUrl& url) const { return artworkURLs(url, m_endpoints.imageHosts); }

    // One field per part of the request; each field escapes "\" and "|", so
    // no two songs share a key.
    static QString cacheKey(AppArtworkSource source, const MusicSnapshot& snapshot,
                            const std::optional<QUrl>& spotifyArtworkURL);

    // Music's artwork through the automation of the Music application.
    static MusicArtwork musicArtworkFrom(NativePlayerAutomation& automation);
    // The Now Playing cover through the reader of the system session.
    static NowPlayingArtwork nowPlayingFrom(NowPlayingArtworkReader& reader);

private:
    QCoro::Task<std::optional<QImage>> catalog(MusicSnapshot snapshot, CancelToken token);
    QCoro::Task<std::optional<HttpResponse>> fetch(HttpClient& client, QUrl url, qint64 limit, CancelToken token);
    QCoro::Task<std::optional<QImage>> decode(QByteArray bytes);

    Endpoints m_endpoints;
    HttpClient& m_session;
    Clock& m_clock;
    Sources m_sources;
    ArtworkCache& m_cache;
    HttpClient m_covers;
    // Decoding a large cover takes a while; it stays off the main thread.
    SerialExecutor m_decoder;
    QObject m_context;
};

} // namespace vt
