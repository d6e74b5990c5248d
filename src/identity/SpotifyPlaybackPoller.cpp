/*
 * Polls Spotify's currently-playing report and keeps what came of it: the decoded reply, the time
 * it was taken in and the earliest time for the next request. request() neither checks the pause
 * nor stores anything, so the caller asks due() first and afterwards passes the reply to
 * receive(), or calls fail() if there is none. fresh() then offers the reply until it is too old.
 */
#include "SpotifyPlaybackPoller.h"

#include "SpotifyWeb.h"

#include "core/UserError.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vt {

namespace {

// Before every possible time: a new poller is due at once, and the age of its sample is infinite,
// so nothing counts as fresh.
constexpr double distantPast = -std::numeric_limits<double>::infinity();

double retryAfter(const std::optional<QByteArray>& header)
{
    if (!header) {
        return 60;
    }
    bool ok = false;
    const double value = header->toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return 60;
    }
    // A hostile or broken header must not silence the poll for ever.
    return std::clamp(value, 3.0, 86400.0);
}

} // namespace

SpotifyPlaybackPoller::SpotifyPlaybackPoller(const Endpoints& endpoints, Clock& clock, HttpClient& session)
    : m_endpoints(endpoints), m_clock(clock), m_session(session), m_sampled(distantPast), m_retryAt(distantPast)
{
}

bool SpotifyPlaybackPoller::due() const
{
    return !(m_clock.now() < m_retryAt);
}

void SpotifyPlaybackPoller::retryNow()
{
    m_retryAt = distantPast;
}

QCoro::Task<HttpResponse> SpotifyPlaybackPoller::request(QString accessToken, CancelToken token)
{
    if (!Endpoints::isUsableBase(m_endpoints.spotifyApi)) {
        throw UserError(QStringLiteral("The Spotify Web API is not configured."));
    }
    HttpRequest request;
    request.url = SpotifyWeb::below(m_endpoints.spotifyApi, QStringLiteral("/v1/me/player/currently-playing"));
    request.headers = {{"Authorization", "Bearer " + accessToken.toUtf8()}};
    request.idleTimeout = SpotifyWeb::requestTimeout;
    request.maxBodyBytes = SpotifyWeb::maxReplyBytes;
    co_return co_await m_session.send(std::move(request), token);
}

SpotifyPlaybackPoller::Outcome SpotifyPlaybackPoller::receive(const HttpResponse& response)
{
    // Dropped first, so that a refused, empty or undecodable reply cannot leave the previous track
    // standing.
    m_current.reset();
    const double now = m_clock.now();
    switch (response.status) {
    case 200: {
        SpotifyPlayback playback = SpotifyPlayback::decode(response.body);
        // A reply without an item is still kept as current, since it is a valid answer.
        const bool hasItem = playback.item.has_value();
        m_current = std::move(playback);
        m_sampled = now;
        return {hasItem ? QStringLiteral("Spotify connected · live track identification active")
                        : QStringLiteral("Spotify reports no music track")};
    }
    // Like 200, this leaves m_retryAt alone and so adds no pause.
    case 204:
        return {QStringLiteral("Spotify connected · no playback reported by Spotify")};
    case 401:
        m_retryAt = now + 5;
        return {QStringLiteral("Refreshing Spotify login…"), true};
    case 403:
        m_retryAt = now + 60;
        return {QStringLiteral("Spotify denied playback access. Check the developer app’s allowed users and "
                               "account eligibility.")};
    case 429:
        m_retryAt = now + retryAfter(response.header("Retry-After"));
        return {QStringLiteral("Spotify rate limit reached. Retrying automatically.")};
    default:
        m_retryAt = now + 15;
        return {QStringLiteral("Spotify temporarily unavailable; local identification remains active.")};
    }
}

void SpotifyPlaybackPoller::fail()
{
    m_current.reset();
    m_retryAt = m_clock.now() + 30;
}

void SpotifyPlaybackPoller::clear()
{
    m_current.reset();
}

const SpotifyPlayback* SpotifyPlaybackPoller::fresh() const
{
    // Sampled at 100, a reply is fresh at 109.9 and no longer at 110. clear() and fail() leave
    // m_sampled as it was, so m_current needs its own check.
    if (!(m_clock.now() - m_sampled < freshness) || !m_current) {
        return nullptr;
    }
    return &*m_current;
}

} // namespace vt
