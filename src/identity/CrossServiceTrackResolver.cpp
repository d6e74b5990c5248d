/*
 * Turns a song's title, artist, album and duration into track identifiers by posting them to the
 * resolve path of the lyrics backend. candidates() tests the snapshot, then looks in the cache,
 * then sends the request, and hands only a fully checked reply to store(). Failures are thrown and
 * not cached, so the next call for the song asks again. The cache has no lock, so calls have to
 * stay on one thread.
 */
#include "CrossServiceTrackResolver.h"

#include "DecodingError.h"

#include "core/HttpClient.h"
#include "core/JsonFields.h"
#include "lyrics/SpicyLyricsService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <memory>

namespace vt {

namespace {

constexpr double requestTimeout = 20;
// In seconds, like the other times here: a song longer than six hours is not looked up.
constexpr double maxDuration = 21600;
constexpr double answerLife = 3600;
constexpr double emptyAnswerLife = 60;

const char* const knownReasons[] = {
    "metadata_mismatch", "album_mismatch",      "duration_mismatch",
    "version_mismatch",  "ambiguous_recording", "search_incomplete",
};

NetworkError unparsable()
{
    return NetworkError(NetworkError::Kind::cannotParseResponse);
}

} // namespace

CatalogError::CatalogError(int code, QString message) : UserError(std::move(message)), m_code(code)
{
}

CrossServiceTrackResolver::CrossServiceTrackResolver(const Endpoints& endpoints, Clock& clock)
    : m_endpoints(endpoints), m_clock(clock)
{
}

QString CrossServiceTrackResolver::cacheKey(const MusicSnapshot& snapshot)
{
    return QStringLiteral("public:") + SpicyLyricsService::recordingKey(snapshot);
}

void CrossServiceTrackResolver::invalidate(const MusicSnapshot& snapshot)
{
    m_cache.erase(cacheKey(snapshot));
}

void CrossServiceTrackResolver::store(const QString& key, const QStringList& ids)
{
    const double now = m_clock.now();
    // An entry whose time is exactly now counts as expired, the same rule as the lookup in
    // candidates().
    std::erase_if(m_cache, [now](const auto& item) { return !(item.second.expires > now); });
    // With 60 live entries the whole cache goes and the new answer starts it afresh, so it never
    // holds more than 60.
    if (int(m_cache.size()) >= cacheCeiling) {
        m_cache.clear();
    }
    m_cache[key] = Entry{ids, now + (ids.isEmpty() ? emptyAnswerLife : answerLife)};
}

QCoro::Task<QStringList> CrossServiceTrackResolver::candidates(MusicSnapshot snapshot, HttpClient* session,
                                                               CancelToken token)
{
    // The finite test is needed because a NaN duration would pass both comparisons. An empty album
    // is allowed. Nothing is sent or cached for a snapshot refused here.
    if (snapshot.title.isEmpty() || snapshot.artist.isEmpty() || !std::isfinite(snapshot.duration)
        || snapshot.duration <= 0 || snapshot.duration > maxDuration) {
        co_return QStringList();
    }
    const QString key = cacheKey(snapshot);
    if (const auto cached = m_cache.find(key); cached != m_cache.end() && cached->second.expires > m_clock.now()) {
        // A copy: co_return would move out of a non-const lvalue and empty the cache.
        co_return QStringList(cached->second.ids);
    }

    QUrl url = SpicyLyricsService::publicBackendURL(m_endpoints);
    if (url.isEmpty()) {
        throw CatalogError(0, QStringLiteral("The lyrics backend is not configured."));
    }
    url.setPath(url.path() + QStringLiteral("/resolve"));

    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QJsonDocument(QJsonObject{
                                     {QStringLiteral("title"), snapshot.title},
                                     {QStringLiteral("artist"), snapshot.artist},
                                     {QStringLiteral("album"), snapshot.album},
                                     {QStringLiteral("duration"), snapshot.duration},
                                 })
                       .toJson(QJsonDocument::Compact);
    request.idleTimeout = requestTimeout;
    // The ceiling holds while the body arrives, not after.
    request.maxBodyBytes = maxReplyBytes;

    // Declared outside the if, so a client made here lives in the coroutine until the reply has
    // come.
    std::unique_ptr<HttpClient> own;
    if (!session) {
        own = std::make_unique<HttpClient>(RedirectPolicy::refuse, m_clock);
        session = own.get();
    }
    HttpResponse response;
    try {
        response = co_await session->send(std::move(request), token);
    } catch (const NetworkError& error) {
        // An oversized reply is reported like any other reply that cannot be used, whether the
        // client or the size test below finds it.
        if (error.kind() == NetworkError::Kind::responseTooLarge) {
            throw unparsable();
        }
        throw;
    }
    // A call cancelled while the reply was on its way ends here, before anything is cached.
    token.throwIfCancelled();

    if (response.status != 200) {
        throw CatalogError(response.status, QStringLiteral("Catalog service failed (HTTP %1).").arg(response.status));
    }
    if (response.body.size() > maxReplyBytes) {
        throw unparsable();
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        throw DecodingError();
    }
    JsonFields reply(document.object());
    const std::optional<QString> trackID = reply.text("trackID");
    const std::optional<QJsonArray> trackIDs = reply.array("trackIDs");
    const std::optional<QString> reason = reply.text("reason");
    if (!reply.usable()) {
        throw DecodingError();
    }
    QStringList raw;
    if (trackID) {
        raw.append(*trackID);
    }
    if (trackIDs) {
        // The limit counts repeats: five copies of one identifier are refused, although they would
        // leave a single one.
        if (trackIDs->size() > maxCandidates) {
            throw unparsable();
        }
        for (const QJsonValue& item : *trackIDs) {
            if (!item.isString()) {
                throw DecodingError();
            }
            raw.append(item.toString());
        }
    }

    QStringList ids;
    for (const QString& candidate : raw) {
        // An identifier must come back from trackID() unchanged, so a form that would first need
        // converting is refused. One bad item rejects the whole reply.
        if (SpicyLyricsService::trackID(candidate, m_endpoints) != candidate) {
            throw unparsable();
        }
        // The first occurrence keeps its place, so trackID stays ahead of the list.
        if (!ids.contains(candidate)) {
            ids.append(candidate);
        }
    }
    // Still needed after the limit on the array: trackID plus four others makes five and is
    // refused, while trackID repeated among the four leaves four and passes.
    if (ids.size() > maxCandidates) {
        throw unparsable();
    }

    // A known reason becomes an error, so "album_mismatch" reads "Catalog matching: album
    // mismatch." and is not cached. An unknown reason is ignored, and the empty answer is then
    // stored for a minute.
    if (ids.isEmpty() && reason) {
        const QString text = *reason;
        for (const char* known : knownReasons) {
            if (text == QLatin1String(known)) {
                QString words = text;
                words.replace(QLatin1Char('_'), QLatin1Char(' '));
                throw CatalogError(0, QStringLiteral("Catalog matching: ") + words + QLatin1Char('.'));
            }
        }
    }

    store(key, ids);
    co_return ids;
}

} // namespace vt
