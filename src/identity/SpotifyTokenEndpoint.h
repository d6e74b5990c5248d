#pragma once

#include "SpotifyLogin.h"

#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/Endpoints.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace vt {

class HttpClient;

// Spotify's accounts service for a PKCE sign-in with a loopback redirect: the
// consent page's address, and the token endpoint that turns a code, or a
// refresh token, into a login.
class SpotifyTokenEndpoint {
public:
    SpotifyTokenEndpoint(const Endpoints& endpoints, Clock& clock, HttpClient& session, quint16 callbackPort);

    // Whether the build names a client and a usable accounts service.
    bool configured() const;
    // The sentence for a build that does not.
    static QString notConfigured();

    QString redirectUri() const;
    QUrl authorizeUrl(const QString& verifier, const QString& state) const;

    // Both throw SpicyLyricsError with a sentence for a refused or unusable
    // login, UserError when not configured, and NetworkError, DecodingError
    // or Cancelled when no usable reply came.
    QCoro::Task<SpotifyLogin> exchange(QString code, QString verifier, CancelToken token);
    // A reply without a refresh token keeps `refresh`.
    QCoro::Task<SpotifyLogin> renew(QString refresh, CancelToken token);

private:
    QCoro::Task<SpotifyLogin> request(QMap<QString, QString> form, std::optional<QString> oldRefresh,
                                      CancelToken token);

    const Endpoints& m_endpoints;
    Clock& m_clock;
    HttpClient& m_session;
    quint16 m_callbackPort;
};

} // namespace vt
