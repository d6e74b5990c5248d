/*
 * Builds the address of Spotify's consent page and trades an authorization code or a refresh token
 * for a login. exchange() and renew() only fill in the fields of their grant; both end in
 * request(), which adds the client identifier, posts the form and checks the whole reply before it
 * builds a login. The consent page and the code exchange belong together: both take the redirect
 * address from redirectUri(), and the page carries the challenge of the verifier that exchange()
 * sends later. The verifier and state are not stored here, so the caller has to keep them in
 * between.
 */
#include "SpotifyTokenEndpoint.h"

#include "SpotifyOAuth.h"
#include "SpotifyWeb.h"

#include "core/HttpClient.h"
#include "core/UserError.h"
#include "lyrics/SpicyLyricsError.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vt {

using SpotifyWeb::required;

namespace {

// Asked for on the consent page and looked for again in the token reply, so both must use the same
// name.
const QString scopeName = QStringLiteral("user-read-currently-playing");

// application/x-www-form-urlencoded, every reserved character escaped ("+"
// included, so a code with one reaches the server as "%2B").
QByteArray formBody(const QMap<QString, QString>& form)
{
    QByteArray out;
    for (auto it = form.cbegin(); it != form.cend(); ++it) {
        if (!out.isEmpty()) {
            out += '&';
        }
        // A space becomes "%20", so a = "x y" and b = "1+1" give "a=x%20y&b=1%2B1". QMap hands out
        // its keys in sorted order, which makes the result the same for the same fields.
        out += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return out;
}

} // namespace

SpotifyTokenEndpoint::SpotifyTokenEndpoint(const Endpoints& endpoints, Clock& clock, HttpClient& session,
                                           quint16 callbackPort)
    : m_endpoints(endpoints), m_clock(clock), m_session(session), m_callbackPort(callbackPort)
{
}

bool SpotifyTokenEndpoint::configured() const
{
    return !m_endpoints.spotifyClientId.isEmpty() && Endpoints::isUsableBase(m_endpoints.spotifyAccounts);
}

QString SpotifyTokenEndpoint::notConfigured()
{
    return QStringLiteral("Spotify sign-in is not configured in this build.");
}

QString SpotifyTokenEndpoint::redirectUri() const
{
    return QStringLiteral("http://127.0.0.1:%1/spotify/callback").arg(m_callbackPort);
}

QUrl SpotifyTokenEndpoint::authorizeUrl(const QString& verifier, const QString& state) const
{
    const QMap<QString, QString> items{
        {QStringLiteral("client_id"), m_endpoints.spotifyClientId},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("redirect_uri"), redirectUri()},
        {QStringLiteral("scope"), scopeName},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("code_challenge"), SpotifyOAuth::challenge(verifier)},
        {QStringLiteral("state"), state},
    };
    QUrl url = SpotifyWeb::below(m_endpoints.spotifyAccounts, QStringLiteral("/authorize"));
    // formBody() has already escaped the text, so QUrl is to take it as encoded and not try to
    // repair it. Escaped text is pure ASCII, which Latin-1 reads without loss.
    url.setQuery(QString::fromLatin1(formBody(items)), QUrl::StrictMode);
    return url;
}

QCoro::Task<SpotifyLogin> SpotifyTokenEndpoint::exchange(QString code, QString verifier, CancelToken token)
{
    QMap<QString, QString> form;
    form.insert(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    form.insert(QStringLiteral("code"), code);
    form.insert(QStringLiteral("redirect_uri"), redirectUri());
    form.insert(QStringLiteral("code_verifier"), verifier);
    // There is no older refresh token to fall back on, so the reply must bring one.
    co_return co_await request(std::move(form), std::nullopt, std::move(token));
}

QCoro::Task<SpotifyLogin> SpotifyTokenEndpoint::renew(QString refresh, CancelToken token)
{
    QMap<QString, QString> form;
    form.insert(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.insert(QStringLiteral("refresh_token"), refresh);
    co_return co_await request(std::move(form), refresh, std::move(token));
}

QCoro::Task<SpotifyLogin> SpotifyTokenEndpoint::request(QMap<QString, QString> form, std::optional<QString> oldRefresh,
                                                        CancelToken token)
{
    // This runs inside the coroutine, so the exception reaches the caller when it awaits the task.
    if (!configured()) {
        throw UserError(notConfigured());
    }
    form.insert(QStringLiteral("client_id"), m_endpoints.spotifyClientId);

    HttpRequest request;
    request.method = "POST";
    request.url = SpotifyWeb::below(m_endpoints.spotifyAccounts, QStringLiteral("/api/token"));
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = formBody(form);
    request.idleTimeout = SpotifyWeb::requestTimeout;
    request.maxBodyBytes = SpotifyWeb::maxReplyBytes;
    // The owner may be gone once the reply is in: nothing below reads a member.
    const Clock& clock = m_clock;
    // `clock` refers to the clock itself and not to the member, so it outlasts this endpoint as
    // long as the clock does.
    const HttpResponse response = co_await m_session.send(std::move(request), token);

    // These two mean that the code or refresh token was turned down, and only a new sign-in helps.
    // Any other status except 200 says nothing about the login and counts as a network failure.
    if (response.status == 400 || response.status == 401) {
        throw SpicyLyricsError::message(QStringLiteral("Spotify login expired or was rejected. Reconnect Spotify."));
    }
    if (response.status != 200) {
        throw NetworkError(NetworkError::Kind::badServerResponse);
    }

    JsonFields reply(SpotifyWeb::parseObject(response.body));
    const QString accessToken = required(reply.text("access_token"));
    const std::optional<QString> refreshToken = reply.text("refresh_token");
    const double expiresIn = required(reply.number("expires_in"));
    const QString tokenType = required(reply.text("token_type"));
    const std::optional<QString> scope = reply.text("scope");
    // Comes after the last read, so that an optional field of the wrong type is also an error and
    // does not pass for an absent one.
    SpotifyWeb::requireUsable(reply);

    // A new refresh token replaces the old one. One that is present but empty does not fall back
    // to the old one; the check below refuses it.
    const std::optional<QString> refresh = refreshToken ? refreshToken : oldRefresh;
    if (tokenType.toLower() != QLatin1String("bearer") || accessToken.isEmpty() || !std::isfinite(expiresIn)
        || expiresIn <= 0 || !refresh || refresh->isEmpty()) {
        throw SpicyLyricsError::message(QStringLiteral("Spotify returned an incomplete login. Reconnect Spotify."));
    }
    // A reply that names no scope is accepted. One that does is split at spaces, so that the name
    // has to match a whole entry and not part of a longer one.
    if (scope && !scope->split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(scopeName)) {
        throw SpicyLyricsError::message(QStringLiteral("Playback permission was not granted. Reconnect Spotify."));
    }
    // The lifetime counts from the moment the reply is handled: 3600 becomes 3,600,000 ms. The cap
    // keeps the product at 1.0e15 at most, well inside qint64, where a huge number could overflow.
    co_return SpotifyLogin{accessToken, *refresh,
                           clock.wallNow().addMSecs(qint64(std::llround(std::min(expiresIn, 1.0e12) * 1000)))};
}

} // namespace vt
