#pragma once

#include "CancelToken.h"
#include "Clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace vt {

enum class RedirectPolicy {
    // A 3xx is the reply; its Location is never requested.
    refuse,
    // Followed at most five times, while every hop stays on a usable address and
    // never drops from https.
    follow,
    // Followed only from https to https, at most five times.
    httpsOnly,
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // Seconds without any progress before the request fails as timed out.
    double idleTimeout = 60;
    // The largest body accepted; 0 for no cap. The transfer stops as soon as
    // the body (or its announced length) passes it.
    qint64 maxBodyBytes = 0;
};

struct HttpResponse {
    int status = 0;
    QUrl url;
    HttpHeaders headers;
    QByteArray body;

    // Case-insensitive; the first header of that name.
    std::optional<QByteArray> header(QByteArrayView name) const;
};

// One HTTP session: no disk cache, no cookies, nothing logged. A reply with any
// status is a result; transport failures throw NetworkError, cancellation
// throws Cancelled. Plain http goes only to loopback.
class HttpClient {
public:
    explicit HttpClient(RedirectPolicy policy = RedirectPolicy::follow, Clock& clock = Clock::system());
    ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    QCoro::Task<HttpResponse> send(HttpRequest request, CancelToken token = {});

    RedirectPolicy redirectPolicy() const { return m_policy; }

    // Authorities trusted besides the system store (tests' own authority);
    // empty, the default, trusts the system store alone.
    void setExtraCaCertificates(QList<QSslCertificate> certificates);

private:
    // One request and its reply, redirects not followed.
    QCoro::Task<HttpResponse> sendOnce(HttpRequest request, CancelToken token);
    bool mayRedirect(const QUrl& from, const QUrl& to) const;

    RedirectPolicy m_policy;
    Clock& m_clock;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QList<QSslCertificate> m_extraCaCertificates;
};

} // namespace vt
