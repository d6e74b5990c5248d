/*
 * Searches several places for one song's cover in a fixed order and stops early at the first image
 * of at least 600 pixels. Control starts in load(), which asks the cache and then carries a single
 * best candidate through the snapshot's own data, the injected sources, the Spotify address and
 * the catalog. Address steps go through remote(), which uses fetch() for one time-limited request
 * and decode() for work on a separate executor. A failed step comes back as an empty optional, so
 * the next one simply runs. Cancellation is tested between steps and once more before anything is
 * cached.
 */
#include "AppArtworkResolver.h"

#include "ArtworkService.h"
#include "core/CoverImage.h"
#include "core/Logging.h"
#include "playback/NativePlayerAutomation.h"
#include "playback/NowPlayingArtworkReader.h"

#include <QCoroFuture>
#include <QRegularExpression>

namespace vt {

namespace {

bool isHttps(const QUrl& url)
{
    return url.scheme() == QLatin1String("https");
}

// Neither an empty optional nor a null image is wide; a width of exactly 600 is, 599 is not.
bool isWide(const std::optional<QImage>& image)
{
    return image && AppArtworkResolver::pixelWidth(*image) >= AppArtworkResolver::wideWidth;
}

// The wider of two images; on equal widths the one already held stays.
void keepWider(std::optional<QImage>& current, std::optional<QImage> candidate)
{
    // A candidate holding a null image counts as width 0: it can fill an empty slot but never
    // displaces an image already held.
    if (candidate
        && (!current || AppArtworkResolver::pixelWidth(*candidate) > AppArtworkResolver::pixelWidth(*current))) {
        current = std::move(candidate);
    }
}

QString escaped(QString field)
{
    // Backslashes must be doubled first. "a|b" becomes "a\|b"; in the other order the backslash
    // just added would be doubled too, and the bar would read as a separator again.
    field.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    field.replace(QLatin1Char('|'), QLatin1String("\\|"));
    return field;
}

// An absent address becomes an empty field instead of being left out, so the later fields keep
// their positions in the key.
QString urlText(const std::optional<QUrl>& url)
{
    return url ? url->toString(QUrl::FullyEncoded) : QString();
}

} // namespace

// The session, clock and cache are kept by reference and must outlive the resolver; the endpoints
// and sources are moved in and owned.
AppArtworkResolver::AppArtworkResolver(Endpoints endpoints, HttpClient& session, Clock& clock, Sources sources,
                                       ArtworkCache& cache)
    : m_endpoints(std::move(endpoints)), m_session(session), m_clock(clock), m_sources(std::move(sources)),
      m_cache(cache), m_covers(RedirectPolicy::httpsOnly, clock)
{
}

AppArtworkResolver::~AppArtworkResolver() = default;

int AppArtworkResolver::pixelWidth(const QImage& image)
{
    return image.isNull() ? 0 : image.width();
}

QList<QUrl> AppArtworkResolver::artworkURLs(const QUrl& url, const QStringList& imageHosts)
{
    // The address comes back unchanged here, plain http included, so callers must check the scheme
    // themselves, as remote() does.
    if (!isHttps(url) || url.host().isEmpty()) {
        return {url};
    }
    const QString host = url.host().toLower();
    bool qualifies = false;
    for (qsizetype i = 0; i < imageHosts.size() && !qualifies; ++i) {
        const QString known = imageHosts[i].toLower();
        if (known.isEmpty()) {
            continue;
        }
        // The dot put before the known host makes the suffix match whole labels: with "a.b" first
        // in the list, "x.a.b" qualifies but "xa.b" does not. An empty first entry is skipped
        // without passing its subdomain rule on to the second.
        qualifies = host == known || (i == 0 && host.endsWith(QLatin1Char('.') + known));
    }
    if (!qualifies) {
        return {url};
    }

    // Only the size marker changes and the text around it stays: "=w300-h300" becomes
    // "=w1200-h1200" and "=s100" becomes "=s1200". A larger size is brought down to 1200 as well.
    static const QRegularExpression sized(QStringLiteral("=w[0-9]+-h[0-9]+"));
    static const QRegularExpression square(QStringLiteral("=s[0-9]+"));
    const QString text = url.toString(QUrl::FullyEncoded);
    QString widened = text;
    widened.replace(sized, QStringLiteral("=w1200-h1200"));
    widened.replace(square, QStringLiteral("=s1200"));
    // Without a size marker, or with one already at 1200, a second entry would only request the
    // same address twice.
    if (widened == text) {
        return {url};
    }
    // The replacement runs over the whole text, not just the path, so the result must still parse
    // and name the same host before it is used.
    const QUrl wide(widened, QUrl::StrictMode);
    if (!wide.isValid() || wide.host() != url.host()) {
        return {url};
    }
    // The order matters: remote() takes the first entry that decodes, so the original serves as
    // the fallback.
    return {wide, url};
}

QString AppArtworkResolver::cacheKey(AppArtworkSource source, const MusicSnapshot& snapshot,
                                     const std::optional<QUrl>& spotifyArtworkURL)
{
    // The artwork source is part of the key because the same song can end with a different cover
    // under another source.
    const QStringList fields{
        rawValue(source), rawValue(snapshot.source),    snapshot.trackID,           snapshot.title, snapshot.artist,
        snapshot.album,   urlText(snapshot.artworkURL), urlText(spotifyArtworkURL),
    };
    QStringList parts;
    parts.reserve(fields.size());
    for (const QString& field : fields) {
        parts.append(escaped(field));
    }
    return parts.join(QLatin1Char('|'));
}

AppArtworkResolver::MusicArtwork AppArtworkResolver::musicArtworkFrom(NativePlayerAutomation& automation)
{
    // The callback holds only a reference, so the automation must live as long as the callback can
    // be called; the same goes for the reader below.
    return [&automation](QString trackID, CancelToken token) {
        return automation.musicArtwork(std::move(trackID), std::move(token));
    };
}

AppArtworkResolver::NowPlayingArtwork AppArtworkResolver::nowPlayingFrom(NowPlayingArtworkReader& reader)
{
    return [&reader](MusicSnapshot snapshot, CancelToken token) {
        return reader.load(std::move(snapshot), std::move(token));
    };
}

QCoro::Task<std::optional<QImage>> AppArtworkResolver::decode(QByteArray bytes)
{
    // GCC 12 mishandles temporaries inside a co_await expression; each
    // awaited value is named first.
    QFuture<std::optional<QImage>> decoding =
        m_decoder.run([bytes = std::move(bytes)] { return CoverImage::decode(bytes); });
    std::optional<QImage> image = co_await decoding;
    co_return image;
}

// An empty result means no reply arrived. The HTTP status is not judged here; callers compare it
// with 200 themselves.
QCoro::Task<std::optional<HttpResponse>> AppArtworkResolver::fetch(HttpClient& client, QUrl url, qint64 limit,
                                                                   CancelToken token)
{
    HttpRequest request;
    request.url = std::move(url);
    request.idleTimeout = requestTimeout;
    request.maxBodyBytes = limit;

    // The attempt ends with the caller's cancel or after 4 seconds in all.
    CancelToken attempt;
    // The attempt has its own token so that the deadline can end this request without cancelling
    // the caller's token, which later steps still consult.
    const QMetaObject::Connection forward = token.onCancel(&m_context, [attempt] { attempt.cancel(); });
    // This timer runs from the start whatever arrives, while the request's own timeout is an idle
    // one. It must stay in scope until the send has ended.
    const std::unique_ptr<ClockTimer> deadline = m_clock.schedule(requestTimeout, [attempt] { attempt.cancel(); });
    std::optional<HttpResponse> response;
    try {
        QCoro::Task<HttpResponse> sending = client.send(std::move(request), attempt);
        response = co_await std::move(sending);
    } catch (const std::exception& error) {
        // Transport failures, oversized bodies, refused redirects, timeouts
        // and cancels all leave this step without a reply.
        qCDebug(vtArtwork).noquote() << "artwork request failed:" << error.what();
    }
    // One caller token serves several fetches in a load, so each fetch removes its own connection;
    // otherwise they would pile up on the token. Failures reach this line too, because the
    // exception is caught above.
    QObject::disconnect(forward);
    co_return response;
}

QCoro::Task<std::optional<QImage>> AppArtworkResolver::remote(QUrl url, CancelToken token)
{
    if (!isHttps(url)) {
        co_return std::nullopt;
    }
    // Each candidate gets a fresh deadline, so a widened address and its original can spend up to
    // 4 + 4 = 8 seconds on requests.
    for (const QUrl& candidate : artworkURLs(url)) {
        if (token.isCancelled()) {
            co_return std::nullopt;
        }
        QCoro::Task<std::optional<HttpResponse>> fetching = fetch(m_covers, candidate, downloadLimit, token);
        const std::optional<HttpResponse> response = co_await std::move(fetching);
        // The reply's own address must be https as well as the requested one. A failure here moves
        // on to the next candidate instead of ending the search.
        if (!response || response->status != 200 || !isHttps(response->url)) {
            continue;
        }
        QCoro::Task<std::optional<QImage>> decoding = decode(response->body);
        std::optional<QImage> image = co_await std::move(decoding);
        if (image) {
            co_return image;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QImage>> AppArtworkResolver::catalog(MusicSnapshot snapshot, CancelToken token)
{
    const std::optional<QUrl> address =
        ArtworkService::searchURL(m_endpoints.catalogSearch, snapshot.title, snapshot.artist);
    if (!address) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<HttpResponse>> searching = fetch(m_session, *address, searchReplyLimit, token);
    const std::optional<HttpResponse> response = co_await std::move(searching);
    if (!response || response->status != 200) {
        co_return std::nullopt;
    }
    const std::optional<AppleSearchResponse> reply = AppleSearchResponse::decode(response->body);
    if (!reply) {
        co_return std::nullopt;
    }
    const auto match = ArtworkService::matchingResult(reply->results, snapshot.title, snapshot.artist, snapshot.album);
    if (!match || !match->artworkUrl100) {
        co_return std::nullopt;
    }
    // Going through remote() gives the catalog cover the same https check, size widening and
    // download limit as other covers. The search itself used the shared session.
    QCoro::Task<std::optional<QImage>> download = remote(ArtworkService::coverURL(*match->artworkUrl100), token);
    std::optional<QImage> cover = co_await std::move(download);
    co_return cover;
}

QCoro::Task<std::optional<QImage>> AppArtworkResolver::load(MusicSnapshot snapshot, AppArtworkSource source,
                                                            std::optional<QUrl> spotifyArtworkURL, CancelToken token)
{
    const QString key = cacheKey(source, snapshot, spotifyArtworkURL);
    if (std::optional<QImage> cached = m_cache.image(key)) {
        co_return cached;
    }

    std::optional<QImage> current;
    bool finished = false;
    // A Spotify choice trusts the snapshot only when Spotify produced it; the catalog choice skips
    // this whole block.
    const bool playerSteps = source == AppArtworkSource::automatic
        || (source == AppArtworkSource::spotify && snapshot.source == PlaybackSource::spotify);
    if (playerSteps) {
        if (snapshot.artworkData) {
            QCoro::Task<std::optional<QImage>> decoding = decode(*snapshot.artworkData);
            current = co_await std::move(decoding);
            // A narrow image is kept while the search continues: 300 pixels from the bytes
            // followed by 640 from the address leaves the 640 one and finishes.
            finished = isWide(current);
        }
        if (!finished && snapshot.artworkURL) {
            QCoro::Task<std::optional<QImage>> download = remote(*snapshot.artworkURL, token);
            std::optional<QImage> fetched = co_await std::move(download);
            keepWider(current, std::move(fetched));
            finished = isWide(current);
        }
        if (!finished && !current) {
            // Neither the report's bytes nor its address gave an image.
            if (snapshot.source == PlaybackSource::appleMusic && m_sources.musicArtwork) {
                std::optional<QByteArray> bytes;
                try {
                    QCoro::Task<std::optional<QByteArray>> reading = m_sources.musicArtwork(snapshot.trackID, token);
                    bytes = co_await std::move(reading);
                } catch (const std::exception& error) {
                    // A failing automation counts as no artwork.
                    qCDebug(vtArtwork).noquote() << "Music's own artwork failed:" << error.what();
                }
                if (bytes) {
                    QCoro::Task<std::optional<QImage>> decoding = decode(*bytes);
                    current = co_await std::move(decoding);
                    finished = isWide(current);
                }
            }
            // The test for automatic is needed because a Spotify snapshot under the Spotify choice
            // also reaches this point.
            if (!current && source == AppArtworkSource::automatic && !token.isCancelled() && m_sources.nowPlaying) {
                try {
                    QCoro::Task<std::optional<QImage>> reading = m_sources.nowPlaying(snapshot, token);
                    current = co_await std::move(reading);
                } catch (const std::exception& error) {
                    qCDebug(vtArtwork).noquote() << "Now Playing artwork failed:" << error.what();
                    current.reset();
                }
                // A null image inside the optional would count as a cover and keep the catalog
                // from being asked.
                if (current && current->isNull()) {
                    current.reset();
                }
                finished = isWide(current);
            }
        }
    }

    if (!finished) {
        // The Spotify address is tried even when a narrow image is held, since it may be wider.
        // The catalog below is asked only when there is no image at all.
        if (!token.isCancelled() && spotifyArtworkURL
            && (source == AppArtworkSource::automatic || source == AppArtworkSource::spotify)) {
            QCoro::Task<std::optional<QImage>> download = remote(*spotifyArtworkURL, token);
            std::optional<QImage> fetched = co_await std::move(download);
            keepWider(current, std::move(fetched));
        }
        if (!current && !token.isCancelled()
            && (source == AppArtworkSource::automatic || source == AppArtworkSource::appleCatalog)) {
            QCoro::Task<std::optional<QImage>> searching = catalog(snapshot, token);
            current = co_await std::move(searching);
        }
    }

    // A step may still deliver an image after a cancel, so this check comes before the insert.
    if (token.isCancelled()) {
        co_return std::nullopt;
    }
    // Narrow covers are returned but not cached, so a later load can look for a better one.
    if (isWide(current)) {
        // The cost treats the cover as a square of 4-byte pixels: 1200 wide costs 5,760,000. The
        // 64-bit type keeps the product from overflowing an int.
        const qint64 width = pixelWidth(*current);
        m_cache.insert(key, *current, width * width * 4);
    }
    co_return current;
}

} // namespace vt
