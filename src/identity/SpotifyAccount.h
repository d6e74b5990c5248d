#pragma once

#include "SpotifyCallbackListener.h"
#include "SpotifyLogin.h"
#include "SpotifyPlayback.h"
#include "SpotifyPlaybackPoller.h"
#include "SpotifyTokenEndpoint.h"

#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/DeferredDelete.h"
#include "core/Endpoints.h"
#include "core/HttpClient.h"
#include "core/MusicSnapshot.h"
#include "core/SerialExecutor.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace vt {

class SpotifyTokenStore;
class UrlOpener;

// What the account talks to. Tests point it at the fake server, a manual
// clock, a store of their own and a browser that follows the sign-in.
struct SpotifyEnvironment {
    const Endpoints* endpoints = &Endpoints::shipped();
    Clock* clock = &Clock::system();
    // Nothing for the standard store.
    SpotifyTokenStore* tokenStore = nullptr;
    UrlOpener* opener = nullptr;
    quint16 callbackPort = SpotifyCallbackListener::defaultPort;
};

// The optional read-only Spotify sign-in and the currently-playing poll that
// ties a report to its exact Spotify recording. One per application, on the
// main thread; results that arrive after the state moved on (a new sign-in, a
// cancel, a sign-out) are dropped. The account keeps the login and its
// status; the token endpoint and the poller do the talking.
class SpotifyAccount : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(bool connecting READ connecting NOTIFY connectingChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
public:
    // The login, stored as JSON.
    using Tokens = SpotifyLogin;
    // A decoded currently-playing reply.
    using Playback = SpotifyPlayback;

    using StoredLoginReader = std::function<std::optional<QByteArray>()>;

    static constexpr double pollInterval = 3;
    static constexpr double renewalMargin = 60;
    static constexpr double freshness = SpotifyPlaybackPoller::freshness;

    explicit SpotifyAccount(SpotifyEnvironment environment = {}, QObject* parent = nullptr);
    ~SpotifyAccount() override;

    bool connected() const { return m_connected; }
    bool connecting() const { return m_connecting; }
    QString status() const { return m_status; }

    // Restores the stored login off the main thread and then polls for the
    // application's life. Only the first call does anything; an empty reader
    // reads the token store.
    void start(StoredLoginReader readStoredToken = {});

    // Starts a browser sign-in unless one is running.
    void connect();
    // Abandons a running sign-in.
    void cancelLogin();
    // Signs out and removes the stored login.
    void disconnect();

    // The Spotify track identifier, artist text and album image of a report,
    // from a reply under 10 s old, while connected.
    std::optional<QString> matchingID(const MusicSnapshot& snapshot) const;
    std::optional<QString> matchingArtists(const MusicSnapshot& snapshot) const;
    std::optional<QUrl> matchingArtworkURL(const MusicSnapshot& snapshot) const;

    // State the player model's own gates read.
    const std::optional<Playback>& current() const { return m_poller.current(); }
    double sampled() const { return m_poller.sampled(); }
    double retryAt() const { return m_poller.retryAt(); }
    const std::optional<Tokens>& tokens() const { return m_tokens; }

signals:
    void connectedChanged(bool connected);
    void connectingChanged(bool connecting);
    void statusChanged(const QString& status);

private:
    QCoro::Task<void> run(StoredLoginReader reader, QUuid generation);
    QCoro::Task<void> signIn(QUuid generation, CancelToken token);
    QCoro::Task<void> removeStoredLogin(QUuid generation);
    QCoro::Task<void> poll();
    // Runs on the executor; throws SpicyLyricsError.
    QCoro::Task<void> saveLogin(Tokens tokens);

    void setConnected(bool value);
    void setConnecting(bool value);
    void setStatus(const QString& value);

    SpotifyEnvironment m_environment;
    Clock& m_clock;
    SpotifyTokenStore& m_tokenStore;
    UrlOpener& m_opener;

    bool m_connected = false;
    bool m_connecting = false;
    QString m_status;
    std::optional<Tokens> m_tokens;
    bool m_pollingStarted = false;
    CancelToken m_login;
    DeferredPtr<SpotifyCallbackListener> m_callback;
    QUuid m_generation;
    // Sign-outs whose store removal is still running; polls wait for them.
    int m_removals = 0;
    CancelToken m_lifetime;
    // One network session for the sign-in and the poll.
    HttpClient m_session;
    SpotifyTokenEndpoint m_tokenEndpoint;
    SpotifyPlaybackPoller m_poller;
    // The secure store may block: its calls run here, one at a time, in order.
    SerialExecutor m_storeExecutor;
};

} // namespace vt
