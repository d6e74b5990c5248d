/*
 * Sends HTTP requests as coroutines and follows redirects itself. send() checks the address, then
 * runs one sendOnce() per hop, rewriting the request between hops. sendOnce() hands the reply to
 * an Exchange, which gathers the body and records why it stopped early, and waits for its done
 * signal. The recorded reason is read before the reply, and becomes an exception; HTTP error
 * statuses come back as ordinary responses.
 */
#include "HttpClient.h"

#include "DeferredDelete.h"
#include "Endpoints.h"
#include "UserError.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>

namespace vt {

namespace {

constexpr qint64 readBufferSize = 256 * 1024;
// Five redirects are followed, so one send() makes at most six requests; a sixth redirect answer
// throws.
constexpr int maxRedirects = 5;

bool isHttps(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// Relies on the order of Qt's enum for both ranges. The single value between them is what Qt
// reports for status 400.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    // Qt reports 4xx and 5xx statuses as errors; for us they are replies.
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || error == QNetworkReply::ProtocolInvalidOperationError
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// Proxy failures share the kinds of their direct counterparts, and values not listed become other.
NetworkError::Kind kindOf(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    using K = NetworkError::Kind;
    switch (error) {
    case E::ConnectionRefusedError:
    case E::ProxyConnectionRefusedError:
    case E::ProxyNotFoundError:
    case E::ProxyAuthenticationRequiredError:
        return K::cannotConnect;
    case E::HostNotFoundError:
        return K::hostNotFound;
    case E::TimeoutError:
    case E::ProxyTimeoutError:
        return K::timedOut;
    case E::RemoteHostClosedError:
    case E::ProxyConnectionClosedError:
        return K::connectionLost;
    case E::OperationCanceledError:
        return K::cancelled;
    case E::SslHandshakeFailedError:
        return K::secureConnectionFailed;
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
        return K::notConnected;
    case E::InsecureRedirectError:
        return K::insecureAddress;
    case E::TooManyRedirectsError:
    case E::ProtocolFailure:
    case E::ProtocolUnknownError:
        return K::badServerResponse;
    default:
        return K::other;
    }
}

// Other 3xx statuses, such as 304, go back to the caller as replies.
bool isFollowedRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Watches one reply: collects the body under its cap, restarts the idle timer
// on progress, and turns a cancel or timeout into an abort.
class Exchange : public QObject {
    Q_OBJECT
public:
    enum class Abort { none, cancelled, timedOut, tooLarge, lost };

    Exchange(QNetworkReply* reply, const HttpRequest& request, Clock& clock, const CancelToken& token)
        : m_reply(reply), m_clock(clock), m_idleTimeout(request.idleTimeout), m_cap(request.maxBodyBytes)
    {
        connect(reply, &QNetworkReply::readyRead, this, &Exchange::collect);
        connect(reply, &QNetworkReply::metaDataChanged, this, &Exchange::checkAnnouncedLength);
        connect(reply, &QNetworkReply::downloadProgress, this, &Exchange::restartIdleTimer);
        connect(reply, &QNetworkReply::uploadProgress, this, &Exchange::restartIdleTimer);
        connect(reply, &QNetworkReply::finished, this, &Exchange::finish);
        // The guarded pointer is already null here. Recording lost makes sendOnce throw before it
        // would use the reply.
        connect(reply, &QObject::destroyed, this, [this] { abortWith(Abort::lost); });
        connect(token.state(), &CancelState::cancelled, this, [this] { abortWith(Abort::cancelled); });
        // Started at once, so a server that never answers also runs into the limit.
        restartIdleTimer();
    }

    ~Exchange() override
    {
        if (m_reply) {
            // Disconnected first, because abort() emits finished at once and would call back into
            // an object being destroyed.
            m_reply->disconnect(this);
            m_reply->abort();
            m_reply->deleteLater();
        }
    }

    bool isDone() const { return m_done; }
    Abort abortReason() const { return m_abort; }
    QNetworkReply* reply() const { return m_reply; }
    // Moves the body out, so it can be taken only once.
    QByteArray takeBody() { return std::move(m_body); }

signals:
    void done();

private:
    void restartIdleTimer()
    {
        if (m_done) {
            return;
        }
        // Replacing the handle cancels the previous timer, so this limits silence, not total time.
        // With a limit of 10 seconds, a transfer that progresses every 9 seconds keeps going.
        m_idle = m_clock.schedule(m_idleTimeout, [this] { abortWith(Abort::timedOut); });
    }

    // Refuses a body by its announced length, before it is read. A cap of zero or less means no
    // limit, and a missing length is left to collect().
    void checkAnnouncedLength()
    {
        restartIdleTimer();
        if (m_cap <= 0 || !m_reply) {
            return;
        }
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_cap) {
            abortWith(Abort::tooLarge);
        }
    }

    void collect()
    {
        if (!m_reply || m_abort != Abort::none) {
            return;
        }
        m_body += m_reply->readAll();
        // Counts what really arrived, which covers a body with no announced length. One of exactly
        // m_cap bytes still passes.
        if (m_cap > 0 && m_body.size() > m_cap) {
            abortWith(Abort::tooLarge);
        }
    }

    void abortWith(Abort reason)
    {
        if (m_done) {
            return;
        }
        // The first reason stays: a cancel that follows a timeout does not replace it. It must be
        // set before abort(), which can enter finish() through the finished signal, and finish()
        // skips the last read only when it sees a reason.
        if (m_abort == Abort::none) {
            m_abort = reason;
        }
        if (m_reply && m_reply->isRunning()) {
            m_reply->abort();
        }
        finish();
    }

    void finish()
    {
        if (m_done) {
            return;
        }
        if (m_reply && m_abort == Abort::none) {
            // Bytes can still wait in the reply when finished arrives; without this read the body
            // would lose its end.
            collect();
        }
        m_done = true;
        // This may run inside the timer's own callback, so a Clock's handle must allow being
        // destroyed there.
        m_idle.reset();
        emit done();
    }

    // Becomes null if the reply is deleted elsewhere, so each use checks it first.
    QPointer<QNetworkReply> m_reply;
    Clock& m_clock;
    double m_idleTimeout;
    qint64 m_cap;
    std::unique_ptr<ClockTimer> m_idle;
    QByteArray m_body;
    Abort m_abort = Abort::none;
    bool m_done = false;
};

} // namespace

// Names match in any letter case; of repeated headers the first is returned.
std::optional<QByteArray> HttpResponse::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

HttpClient::HttpClient(RedirectPolicy policy, Clock& clock)
    : m_policy(policy), m_clock(clock), m_manager(std::make_unique<QNetworkAccessManager>())
{
    // Without a jar no cookies are kept between requests; sendOnce also turns off loading and
    // saving them.
    m_manager->setCookieJar(nullptr);
}

HttpClient::~HttpClient() = default;

void HttpClient::setExtraCaCertificates(QList<QSslCertificate> certificates)
{
    // Replaces the earlier list and applies from the next sendOnce, where these are added to the
    // default authorities.
    m_extraCaCertificates = std::move(certificates);
}

bool HttpClient::mayRedirect(const QUrl& from, const QUrl& to) const
{
    // Never down from https; plain http only between loopback addresses, and
    // not at all for an https-only session.
    return Endpoints::isUsableBase(to) && (isHttps(to) || (m_policy == RedirectPolicy::follow && !isHttps(from)));
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request, CancelToken token)
{
    token.throwIfCancelled();
    if (!Endpoints::isUsableBase(request.url) || (m_policy == RedirectPolicy::httpsOnly && !isHttps(request.url))) {
        throw NetworkError(NetworkError::Kind::insecureAddress);
    }

    // Redirects are followed here rather than by Qt, whose own following
    // loses replies on longer chains over a kept-alive connection. Each hop
    // is one complete exchange under the request's timeout, cap and token.
    for (int redirects = 0;; ++redirects) {
        QCoro::Task<HttpResponse> exchanging = sendOnce(request, token);
        HttpResponse response = co_await std::move(exchanging);
        const std::optional<QByteArray> location = response.header("Location");
        // Under the refuse policy the caller gets the redirect answer itself, as it does when
        // Location is absent or empty.
        if (m_policy == RedirectPolicy::refuse || !isFollowedRedirect(response.status) || !location
            || location->isEmpty()) {
            co_return response;
        }
        if (redirects == maxRedirects) {
            throw NetworkError(NetworkError::Kind::badServerResponse);
        }
        // Location may be relative: "/b" stays on the host that answered.
        const QUrl target = response.url.resolved(QUrl::fromEncoded(*location));
        if (!mayRedirect(response.url, target)) {
            throw NetworkError(NetworkError::Kind::insecureAddress);
        }
        request.url = target;
        // As Qt's own following did: only 307 and 308 keep the method and body;
        // after the others everything but a HEAD continues as a GET.
        if (response.status != 307 && response.status != 308 && request.method != "HEAD") {
            request.method = "GET";
            request.body.clear();
            // These two describe a body that is no longer sent.
            request.headers.removeIf([](const auto& header) {
                return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0
                    || header.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
            });
        }
    }
}

QCoro::Task<HttpResponse> HttpClient::sendOnce(HttpRequest request, CancelToken token)
{
    token.throwIfCancelled();
    QNetworkRequest outgoing(request.url);
    outgoing.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    outgoing.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Each request goes to the network, and its answer is not stored in a cache.
    outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    outgoing.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Qt then delivers a 3xx as a plain reply, which the loop in send() needs.
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : request.headers) {
        outgoing.setRawHeader(name, value);
    }
    if (!m_extraCaCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraCaCertificates);
        outgoing.setSslConfiguration(tls);
    }

    QNetworkReply* reply = m_manager->sendCustomRequest(outgoing, request.method, request.body);
    // Body bytes are drained on every readyRead; a bounded buffer makes the
    // transfer wait for us instead of racing ahead of the cap.
    reply->setReadBufferSize(readBufferSize);
    DeferredPtr<Exchange> exchange(new Exchange(reply, request, m_clock, token));
    // If the exchange ended during construction, done has already been emitted and waiting for it
    // would not end.
    if (!exchange->isDone()) {
        co_await qCoro(exchange.get(), &Exchange::done);
    }

    // Qt reports each abort() as the same cancelled error, so only the recorded reason tells a
    // timeout from a cancel or an oversized body.
    switch (exchange->abortReason()) {
    case Exchange::Abort::cancelled:
        throw Cancelled();
    case Exchange::Abort::timedOut:
        throw NetworkError(NetworkError::Kind::timedOut);
    case Exchange::Abort::tooLarge:
        throw NetworkError(NetworkError::Kind::responseTooLarge);
    case Exchange::Abort::lost:
        throw NetworkError(NetworkError::Kind::connectionLost);
    case Exchange::Abort::none:
        break;
    }

    QNetworkReply* finished = exchange->reply();
    const QVariant status = finished->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto error = finished->error();
    // A 404 has a status and a matching error, so it passes as a response. A connection dropped
    // after a 200 also has a status, but its error is not an HTTP one, so it throws.
    if (error != QNetworkReply::NoError && !(status.isValid() && isHttpStatusError(error))) {
        throw NetworkError(kindOf(error));
    }
    // Without a final status line (none at all, or only an interim 1xx)
    // there is no answer to give.
    if (!status.isValid() || status.toInt() < 200) {
        throw NetworkError(NetworkError::Kind::badServerResponse);
    }

    HttpResponse response;
    response.status = status.toInt();
    response.url = finished->url();
    for (const auto& pair : finished->rawHeaderPairs()) {
        // A list rather than a map, so repeated headers stay separate and in order.
        response.headers.append(pair);
    }
    response.body = exchange->takeBody();
    co_return response;
}

} // namespace vt

#include "HttpClient.moc"
