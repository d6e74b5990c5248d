#pragma once

#include "SpotifyPlayback.h"

#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/Endpoints.h"
#include "core/HttpClient.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace vt {

// Spotify's currently-playing report, asked for with the account's access
// token: the last reply, when it came, and when the next request may go.
// Main thread.
class SpotifyPlaybackPoller {
public:
    // A reply is trusted this many seconds.
    static constexpr double freshness = 10;

    // What one reply means for the account.
    struct Outcome {
        QString status;
        // The access token was refused: renew it before the next request.
        bool loginRefused = false;
    };

    SpotifyPlaybackPoller(const Endpoints& endpoints, Clock& clock, HttpClient& session);

    // Whether the pause after the last reply is over.
    bool due() const;
    // Lets the next request go at once.
    void retryNow();

    // Throws UserError when the Web API is not configured, NetworkError or
    // Cancelled.
    QCoro::Task<HttpResponse> request(QString accessToken, CancelToken token);
    // Takes a reply in; a 200 that is not a currently-playing reply throws
    // DecodingError and leaves nothing current.
    Outcome receive(const HttpResponse& response);
    // No usable reply: nothing current, and a pause of 30 s.
    void fail();
    void clear();

    const std::optional<SpotifyPlayback>& current() const { return m_current; }
    double sampled() const { return m_sampled; }
    double retryAt() const { return m_retryAt; }
    // The current reply while it is under `freshness` old.
    const SpotifyPlayback* fresh() const;

private:
    const Endpoints& m_endpoints;
    Clock& m_clock;
    HttpClient& m_session;
    std::optional<SpotifyPlayback> m_current;
    double m_sampled;
    double m_retryAt;
};

} // namespace vt
