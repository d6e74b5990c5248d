/*
 * Loads the lyrics of one song from LRCLIB, starting from the session cache and going to the
 * network only on a miss. Two requests run side by side, an exact lookup and a search, and each
 * posts its outcome to a shared ReplyBoard that load() reads in arrival order. The first decisive
 * reply cancels the other request, while plain lyrics are held back in case the second reply is
 * timed. The board is passed to the requests as a bare pointer, so load() reads both replies
 * before it lets go of it.
 */
#include "LrclibService.h"

#include "core/DeferredDelete.h"
#include "core/HttpClient.h"
#include "core/JsonFields.h"
#include "core/Logging.h"
#include "core/UserError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <cmath>
#include <coroutine>
#include <deque>
#include <utility>

namespace vt {

namespace {

constexpr double requestTimeout = 12;
// 5,242,880 bytes, set on both requests as the limit for a reply body.
constexpr qint64 maxBodyBytes = 5 * 1024 * 1024;
const QByteArray userAgent = QByteArrayLiteral("Versetide/1.2 (Quillo Quillet)");

// Everything outside the unreserved set is escaped, so a server decoding the
// query form-style reads back "+", "&" and "#" as they were.
QByteArray queryText(const QList<QPair<QString, QString>>& items)
{
    // The title "Q&A" becomes track_name=Q%26A, so its ampersand cannot be taken for the separator
    // between two items.
    QByteArray query;
    for (const auto& [name, value] : items) {
        if (!query.isEmpty()) {
            query += '&';
        }
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return query;
}

// Slashes at the end of the base path are dropped because `path` brings its own: "/lyrics/" and
// "/api/get" give "/lyrics/api/get". A query or fragment in the base address is replaced, not
// merged.
QUrl address(QUrl base, const QString& path, const QList<QPair<QString, QString>>& items)
{
    QString basePath = base.path();
    while (basePath.endsWith(QLatin1Char('/'))) {
        basePath.chop(1);
    }
    base.setPath(basePath + path);
    // The query is already escaped and pure ASCII, so Latin-1 loses nothing, and StrictMode takes
    // the text as encoded instead of trying to repair it.
    base.setQuery(QString::fromLatin1(queryText(items)), QUrl::StrictMode);
    base.setFragment(QString());
    return base;
}

HttpClient& sharedSession()
{
    // Lives until the process ends, like the platform's shared session.
    static HttpClient* session = new HttpClient(RedirectPolicy::follow);
    return *session;
}

// One request's outcome, in three states: a payload, no payload with `failed` unset (the service
// answered but had no fitting record), or `failed`. load() needs the last two apart to choose its
// label and to decide on caching.
struct LookupReply {
    std::optional<LRCLIBResponse> payload;
    bool exact = false;
    bool failed = false;
};

// Collects the replies of the two requests in arrival order. A waiting load
// is resumed through the event loop, never inside a request's own stack.
class ReplyBoard : public QObject {
public:
    // With no load waiting, the reply is just queued, and await_ready() later lets the load go on
    // without suspending. Two posts before the timer fires schedule a single resume, and the
    // second reply is then found in the queue.
    void post(LookupReply reply)
    {
        m_replies.push_back(std::move(reply));
        if (m_waiter && !m_resumeScheduled) {
            m_resumeScheduled = true;
            QTimer::singleShot(0, this, [this] {
                // Both fields are reset before resuming: the load may wait again inside resume()
                // and store a new handle, which clearing afterwards would wipe out.
                m_resumeScheduled = false;
                if (std::coroutine_handle<> waiter = std::exchange(m_waiter, {})) {
                    waiter.resume();
                }
            });
        }
    }

    bool isEmpty() const { return m_replies.empty(); }

    // Needs a reply in the queue, so it is called only after arrival() has been awaited.
    LookupReply take()
    {
        LookupReply reply = std::move(m_replies.front());
        m_replies.pop_front();
        return reply;
    }

    // Awaited until at least one reply is waiting.
    struct Arrival {
        ReplyBoard* board;
        bool await_ready() const noexcept { return !board->isEmpty(); }
        // There is room for one waiting coroutine; a second one would overwrite the first handle,
        // which would then never be resumed.
        void await_suspend(std::coroutine_handle<> waiter) noexcept { board->m_waiter = waiter; }
        void await_resume() const noexcept {}
    };
    Arrival arrival() { return Arrival{this}; }

private:
    std::deque<LookupReply> m_replies;
    std::coroutine_handle<> m_waiter;
    bool m_resumeScheduled = false;
};

HttpRequest requestFor(const QUrl& url)
{
    HttpRequest request;
    request.url = url;
    request.idleTimeout = requestTimeout;
    request.maxBodyBytes = maxBodyBytes;
    request.headers.append(qMakePair(QByteArrayLiteral("User-Agent"), userAgent));
    return request;
}

std::optional<LRCLIBResponse> decodeOne(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return LRCLIBResponse::fromJson(document.object());
}

// Every element must decode, or the whole reply counts as failed.
std::optional<QList<LRCLIBResponse>> decodeMany(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return std::nullopt;
    }
    QList<LRCLIBResponse> records;
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject()) {
            return std::nullopt;
        }
        std::optional<LRCLIBResponse> record = LRCLIBResponse::fromJson(element.toObject());
        if (!record) {
            return std::nullopt;
        }
        records.append(std::move(*record));
    }
    return records;
}

// The exact-match request. A 404 is no record, not a failure.
QCoro::Task<void> fetchOne(HttpClient* session, QUrl url, CancelToken token, ReplyBoard* board)
{
    LookupReply reply;
    // Starts out as failed, so each path below that does not overwrite the reply reports a failure
    // without further code.
    reply.failed = true;
    try {
        const HttpResponse response = co_await session->send(requestFor(url), token);
        if (response.status == 200) {
            if (auto record = decodeOne(response.body)) {
                reply = {std::move(record), true, false};
            } else {
                qCDebug(vtLyrics).noquote() << "LRCLIB exact lookup: the reply is not a record";
            }
        } else if (response.status == 404) {
            qCDebug(vtLyrics).noquote() << "LRCLIB exact lookup: no record (404)";
            reply = {std::nullopt, true, false};
        } else {
            qCDebug(vtLyrics).noquote() << "LRCLIB exact lookup: status" << response.status;
        }
    } catch (const std::exception& error) {
        // Transport failures, timeouts and cancellation all leave it failed.
        qCDebug(vtLyrics).noquote() << "LRCLIB exact lookup failed:" << error.what();
    }
    board->post(std::move(reply));
}

// The search counterpart of fetchOne(). Address, snapshot and token are taken by value because the
// coroutine outlives the call that starts it; session and board are not owned and must last until
// the reply is posted.
QCoro::Task<void> fetchMany(HttpClient* session, QUrl url, MusicSnapshot snapshot, CancelToken token, ReplyBoard* board)
{
    LookupReply reply;
    reply.failed = true;
    try {
        const HttpResponse response = co_await session->send(requestFor(url), token);
        if (response.status == 200) {
            if (auto records = decodeMany(response.body)) {
                // A list without a fitting record, an empty one included, leaves the payload empty
                // but is not a failure.
                reply = {LyricsService::bestMatch(*records, snapshot), false, false};
                if (!reply.payload) {
                    qCDebug(vtLyrics).noquote()
                        << "LRCLIB search: none of" << records->size() << "records matches the song";
                }
            } else {
                qCDebug(vtLyrics).noquote() << "LRCLIB search: the reply is not a list of records";
            }
        } else {
            qCDebug(vtLyrics).noquote() << "LRCLIB search: status" << response.status;
        }
    } catch (const std::exception& error) {
        // As for the exact request.
        qCDebug(vtLyrics).noquote() << "LRCLIB search failed:" << error.what();
    }
    board->post(std::move(reply));
}

} // namespace

namespace LyricsService {

QCoro::Task<LyricsTimeline> load(MusicSnapshot snapshot, CancelToken token, LrclibEnvironment environment)
{
    LyricsSessionCache& cache = *environment.cache;
    const QString key = cacheKey(snapshot);
    // A hit ends the load before any address is checked or request made.
    if (std::optional<LyricsTimeline> hit = cache.value(key)) {
        co_return std::move(*hit);
    }

    const QUrl base = environment.endpoints->lrclib;
    if (!Endpoints::isUsableBase(base)) {
        qCDebug(vtLyrics).noquote() << "LRCLIB not asked: no usable address";
        co_return LyricsTimeline::empty();
    }
    const LookupFields fields = lookupFields(snapshot);
    const qint64 seconds = wholeSeconds(snapshot.duration);
    QList<QPair<QString, QString>> exactItems{{QStringLiteral("track_name"), fields.title},
                                              {QStringLiteral("artist_name"), fields.artist}};
    if (!snapshot.album.isEmpty()) {
        exactItems.append({QStringLiteral("album_name"), snapshot.album});
    }
    // Zero stands for an unknown duration and is left out rather than sent as a real length. A
    // duration of 215.5 is sent as 216.
    if (seconds > 0) {
        exactItems.append({QStringLiteral("duration"), QString::number(seconds)});
    }
    const QUrl exactURL = address(base, QStringLiteral("/api/get"), exactItems);
    const QUrl searchURL =
        address(base, QStringLiteral("/api/search"),
                {{QStringLiteral("track_name"), fields.title}, {QStringLiteral("artist_name"), fields.artist}});
    if (!exactURL.isValid() || !searchURL.isValid()) {
        qCDebug(vtLyrics).noquote() << "LRCLIB not asked: the song makes no valid request";
        co_return LyricsTimeline::empty();
    }

    HttpClient* session = environment.session ? environment.session : &sharedSession();
    DeferredPtr<ReplyBoard> board(new ReplyBoard);
    // Each request has a token of its own, so a decisive answer can stop both without cancelling
    // the caller's token, which is checked again after the loop.
    const CancelToken exactToken;
    const CancelToken searchToken;
    const auto cancelRequests = [exactToken, searchToken] {
        exactToken.cancel();
        searchToken.cancel();
    };
    token.onCancel(board.get(), cancelRequests);

    // QCoro tasks start running when called, so both requests are under way before the first wait
    // below.
    QCoro::Task<void> exact = fetchOne(session, exactURL, exactToken, board.get());
    QCoro::Task<void> search = fetchMany(session, searchURL, snapshot, searchToken, board.get());

    std::optional<LyricsTimeline> answer;
    std::optional<LyricsTimeline> kept;
    // Only replies read before the answer count: the request cancelled by a
    // decisive answer always ends as failed.
    bool someFailed = false;
    int read = 0;
    // Runs until both replies are read, even once there is an answer: a request still running
    // would otherwise post to a board that load() has already given up.
    while (read < 2) {
        co_await board->arrival();
        const LookupReply reply = board->take();
        ++read;
        if (answer) {
            continue;
        }
        // The empty answer only makes the loop drain the remaining reply; throwIfCancelled() after
        // the loop throws before it could be returned.
        if (token.isCancelled()) {
            cancelRequests();
            answer = LyricsTimeline::empty();
            continue;
        }
        if (reply.payload) {
            const LRCLIBResponse& record = *reply.payload;
            if (record.instrumental) {
                // Only the exact lookup may declare a song instrumental. An instrumental search
                // hit is passed over, and the loop goes on to the other reply.
                if (reply.exact) {
                    cancelRequests();
                    answer = timeline(record, snapshot.duration);
                    continue;
                }
            } else {
                LyricsTimeline derived = timeline(record, snapshot.duration);
                if (derived.kind != LyricSyncKind::staticText) {
                    cancelRequests();
                    answer = std::move(derived);
                    continue;
                }
                // Plain lyrics do not end the race, since the reply still to come may be timed. If
                // both replies are plain, the one read last is kept.
                if (!derived.lines.isEmpty()) {
                    kept = std::move(derived);
                }
            }
        }
        someFailed = someFailed || reply.failed;
    }

    token.throwIfCancelled();
    // Without a decisive answer, plain lyrics from LRCLIB come before the player's own. One failed
    // reply, such as a status 500, is enough to select the first label; two replies without a
    // usable record select the second.
    if (!answer) {
        answer = kept ? std::move(*kept)
                      : fallback(snapshot.staticLyrics,
                                 someFailed ? QStringLiteral("LRCLIB \u00B7 Network unavailable")
                                            : QStringLiteral("LRCLIB \u00B7 No match"));
    }
    if (answer->lines.isEmpty()) {
        qCDebug(vtLyrics).noquote() << "LRCLIB gave no lines:" << answer->provider;
    }
    // An answer made while a request failed is not kept, so the next load
    // asks the service again.
    if (!answer->lines.isEmpty() && !someFailed) {
        cache.insert(key, *answer);
    }
    co_return std::move(*answer);
}

} // namespace LyricsService

} // namespace vt
