/*
 * Fetches the lyrics of one track and turns each outcome into a result, a remembered absence or an
 * error. load() picks the mode, then asks the session cache for a held answer and for a running
 * cooldown, and goes to the network only when neither settles the call. The reply's status decides
 * the rest: a 200 is parsed and cached, a 404 is cached as having no lyrics, and a 429 starts a
 * cooldown that later calls meet before sending.
 */
#include "SpicyLyricsService.h"

#include "SpicyLyricsError.h"

#include "core/HttpClient.h"
#include "core/Logging.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vt::SpicyLyricsService {

namespace {

enum class Mode { publicBackend, direct, privateBackend };

constexpr qint64 maxLyricsBytes = 5242880;
constexpr qsizetype maxMismatchBytes = 4096;
constexpr double requestTimeout = 12;
constexpr qsizetype minimumBackendTokenLength = 43;

const QString invalidInput = QStringLiteral("A valid Spotify track ID and publishable key are required.");

// The key travels in a header: only visible ASCII may go there, so nothing in
// it can end the header or start another.
bool isVisibleASCII(const QString& key)
{
    // The range leaves out the space (0x20) and DEL (0x7F). An empty key passes, so modeFor()
    // tests for that itself.
    return std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() >= 0x21 && c.unicode() <= 0x7E; });
}

// The mode the flags and key select, or nothing when they are not allowed
// together. An unset prefix accepts no key.
std::optional<Mode> modeFor(const QString& key, bool viaBackend, bool publicAccess, const Endpoints& endpoints)
{
    // Public access goes only through the backend and only with an empty key; publicAccess alone
    // falls to the next test and gives nothing.
    if (publicAccess && viaBackend) {
        return key.isEmpty() ? std::optional(Mode::publicBackend) : std::nullopt;
    }
    if (publicAccess || key.isEmpty() || !isVisibleASCII(key)) {
        return std::nullopt;
    }
    if (!viaBackend) {
        const QString& prefix = endpoints.spicyKeyPrefix;
        return !prefix.isEmpty() && key.startsWith(prefix) ? std::optional(Mode::direct) : std::nullopt;
    }
    const QString& secretPrefix = endpoints.spicyKeyPrefixAlt;
    // A key of 42 characters is refused, and one of 43 meets the length rule. Keys starting with
    // this prefix are kept from the private backend, and while the prefix is unset the mode
    // accepts no key.
    if (secretPrefix.isEmpty() || key.size() < minimumBackendTokenLength || key.startsWith(secretPrefix)) {
        return std::nullopt;
    }
    return Mode::privateBackend;
}

// Keeps the modes' cached answers apart: one long publishable key can pass for both direct and
// private access, which build their addresses from different bases.
QString cachePrefix(Mode mode)
{
    switch (mode) {
    case Mode::publicBackend:
        return QStringLiteral("public:");
    case Mode::direct:
        return QStringLiteral("direct:");
    case Mode::privateBackend:
        return QStringLiteral("backend:");
    }
    return {};
}

QUrl appendPath(QUrl base, const QString& tail)
{
    QString path = base.path();
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    base.setPath(path + QLatin1Char('/') + tail);
    return base;
}

// The request address, or an error the caller can show while the service is
// not configured.
QUrl addressFor(Mode mode, const QString& trackID, const Endpoints& endpoints)
{
    switch (mode) {
    case Mode::publicBackend: {
        const QUrl base = publicBackendURL(endpoints);
        if (base.isEmpty()) {
            throw SpicyLyricsError::message(QStringLiteral("The lyrics backend is not configured."));
        }
        return appendPath(base, QStringLiteral("lyrics/") + trackID);
    }
    case Mode::direct:
        if (!Endpoints::isUsableBase(endpoints.spicyApi)) {
            throw SpicyLyricsError::message(QStringLiteral("The Spicy Lyrics API is not configured."));
        }
        return appendPath(endpoints.spicyApi, QStringLiteral("v1/lyrics/") + trackID);
    case Mode::privateBackend:
        return appendPath(privateBackendURL(), QStringLiteral("v1/lyrics/") + trackID);
    }
    return {};
}

// Rounds up so that the time shown does not end before the cooldown: 12.2 reads 13.
QString wholeSeconds(double seconds)
{
    return QString::number(qint64(std::ceil(seconds)));
}

bool isMismatchReply(const QByteArray& body)
{
    if (body.size() > maxMismatchBytes) {
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError && document.isObject()
        && document.object().value(QLatin1String("message"))
        == QJsonValue(QStringLiteral("Mismatched provider response"));
}

} // namespace

// Tries a number, then a date: "0" becomes 1, "120" stays 120, a date 90 seconds ahead gives 90
// and a past one gives 1.
double retryDelay(const std::optional<QString>& value, const QDateTime& now)
{
    constexpr double fallback = 60;
    const auto held = [](double seconds) {
        return std::clamp(seconds, SpicySessionCache::minimumCooldown, SpicySessionCache::maximumCooldown);
    };
    if (!value) {
        return fallback;
    }
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    if (decimal.match(*value).hasMatch()) {
        const double seconds = value->toDouble();
        if (std::isfinite(seconds)) {
            return held(seconds);
        }
    }
    // The fixed date form of HTTP, always in GMT.
    QString text = *value;
    if (text.endsWith(QLatin1String(" GMT")) || text.endsWith(QLatin1String(" UTC"))) {
        text.chop(4);
        QDateTime date = QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
        if (date.isValid()) {
            // Relabels the same clock reading as UTC without shifting it; left as local time, the
            // wait would be off by the zone's offset.
            date.setTimeSpec(Qt::UTC);
            return held(double(now.msecsTo(date)) / 1000.0);
        }
    }
    return fallback;
}

// The coroutine holds its strings and token by value, but a given session and whatever the
// environment points at are borrowed and must outlive it.
QCoro::Task<std::optional<SpicyLyricsResult>> load(QString trackID, QString key, bool viaBackend, HttpClient* session,
                                                   bool publicAccess, CancelToken token, SpicyEnvironment environment)
{
    const Endpoints& endpoints = *environment.endpoints;
    Clock& clock = *environment.clock;
    SpicySessionCache& cache = *environment.cache;

    const std::optional<Mode> mode = modeFor(key, viaBackend, publicAccess, endpoints);
    // The id must already be in the exact form trackID() gives back. The qualified name is needed
    // because the parameter hides the function.
    if (SpicyLyricsService::trackID(trackID, endpoints) != trackID || !mode) {
        throw SpicyLyricsError::message(invalidInput);
    }

    // The digest stands in for the key in the cache. Results are held per mode, key and track,
    // cooldowns per key alone, so one 429 holds back every uncached track asked for with that key.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
    const QString cacheKey = cachePrefix(*mode) + digest + QLatin1Char(':') + trackID;

    // Looked up before the cooldown, so a track already held is still answered while the service
    // is rate limiting. An entry without a result is a remembered absence, not a miss.
    if (auto entry = cache.value(cacheKey, clock.now())) {
        if (!entry->result) {
            qCDebug(vtLyrics).noquote() << "Spicy Lyrics" << trackID << ": no lyrics, remembered from earlier";
        }
        co_return std::move(entry->result);
    }
    const double remaining = cache.remainingCooldown(digest, clock.now());
    if (remaining > 0) {
        throw SpicyLyricsError::message(QStringLiteral("Spicy Lyrics rate limit: retry in ") + wholeSeconds(remaining)
                                        + QStringLiteral(" seconds. Using LRCLIB."));
    }

    HttpRequest request;
    request.url = addressFor(*mode, trackID, endpoints);
    request.idleTimeout = requestTimeout;
    request.maxBodyBytes = maxLyricsBytes;
    request.headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
    if (*mode != Mode::publicBackend) {
        // Loses nothing in the conversion, as modeFor() has admitted only visible ASCII.
        request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + key.toLatin1()));
    }

    // A session made here lives only for this call; destroying it aborts
    // whatever it still has running.
    std::unique_ptr<HttpClient> ownSession;
    if (!session) {
        ownSession = std::make_unique<HttpClient>(RedirectPolicy::refuse, clock);
        session = ownSession.get();
    }

    HttpResponse response;
    try {
        response = co_await session->send(std::move(request), token);
    } catch (const NetworkError& error) {
        if (error.kind() == NetworkError::Kind::responseTooLarge) {
            throw SpicyLyricsError::message(QStringLiteral("Lyrics response exceeded the size limit."));
        }
        throw;
    }
    // Stops a cancelled call here, before its reply can change the cache or the cooldown.
    token.throwIfCancelled();

    const bool viaAnyBackend = *mode != Mode::direct;
    switch (response.status) {
    case 404:
        qCDebug(vtLyrics).noquote() << "Spicy Lyrics" << trackID << ": no lyrics (404)";
        cache.insert(cacheKey, std::nullopt, clock.now());
        co_return std::nullopt;
    case 200: {
        if (response.body.size() > maxLyricsBytes) {
            throw SpicyLyricsError::message(QStringLiteral("Lyrics response exceeded the size limit."));
        }
        // A throw from parse() skips the insert, so an unusable reply is not cached and the next
        // load asks again.
        SpicyLyricsResult result = parse(response.body, trackID, endpoints);
        cache.insert(cacheKey, result, clock.now());
        co_return result;
    }
    case 502:
        // Read as a mismatch only from a backend; a direct 502 takes the general error below.
        if (viaAnyBackend && isMismatchReply(response.body)) {
            throw SpicyLyricsError::mismatchedRecording();
        }
        break;
    case 429: {
        const std::optional<QByteArray> header = response.header("Retry-After");
        const std::optional<QString> value = header ? std::optional(QString::fromLatin1(*header)) : std::nullopt;
        // An HTTP date has to be compared with wall time, while the cooldown is kept on
        // clock.now(), the reading the cache is asked with.
        const double delay = retryDelay(value, clock.wallNow());
        cache.setCooldown(digest, delay, clock.now());
        throw SpicyLyricsError::message(QStringLiteral("Spicy Lyrics rate limit reached. Using LRCLIB; retry in ")
                                        + wholeSeconds(delay) + QStringLiteral(" seconds."));
    }
    case 403:
        throw SpicyLyricsError::message(
            viaAnyBackend
                ? QStringLiteral("Lyrics backend denied access.")
                : QStringLiteral("Spicy Lyrics denied access. Enable native/no-Origin access for this client key."));
    case 401:
        throw SpicyLyricsError::message(
            viaAnyBackend ? QStringLiteral("Private backend access was rejected. Using fallback lyrics.")
                          : QStringLiteral("Spicy Lyrics key was rejected. Check or replace it in Settings."));
    default:
        break;
    }
    throw SpicyLyricsError::message(QStringLiteral("Spicy Lyrics is unavailable (HTTP ")
                                    + QString::number(response.status) + QStringLiteral(")."));
}

} // namespace vt::SpicyLyricsService
