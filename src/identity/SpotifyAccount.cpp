/*
 * Holds the Spotify login and follows playback with it. start() restores the stored login and
 * begins the poll loop, connect() runs a browser sign-in, and disconnect() removes the login from
 * the store and then from memory. These steps are coroutines that can resume after the account is
 * gone or the user has moved on, so they test a QPointer and then m_generation before they change
 * state. connect() and cancelLogin() set a new generation, which makes earlier work stale. The
 * matching methods answer from the poller's fresh playback, and only while connected.
 */
#include "SpotifyAccount.h"

#include "SpotifyOAuth.h"
#include "SpotifyTokenStore.h"

#include "core/Logging.h"
#include "core/PlatformWording.h"
#include "core/UserError.h"
#include "lyrics/SpicyLyricsError.h"
#include "platform/UrlOpener.h"

#include <QCoroFuture>
#include <QPointer>

namespace vt {

namespace {

// An expiry so far back that poll() always finds the login due for renewal.
QDateTime distantPastDate()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

} // namespace

SpotifyAccount::SpotifyAccount(SpotifyEnvironment environment, QObject* parent)
    : QObject(parent), m_environment(environment), m_clock(*environment.clock),
      m_tokenStore(environment.tokenStore ? *environment.tokenStore : SpotifyTokenStore::standard()),
      m_opener(environment.opener ? *environment.opener : UrlOpener::system()),
      m_status(PlatformWording::spotifyAccountIntro()), m_generation(QUuid::createUuid()),
      m_session(RedirectPolicy::refuse, m_clock),
      m_tokenEndpoint(*environment.endpoints, m_clock, m_session, environment.callbackPort),
      m_poller(*environment.endpoints, m_clock, m_session)
{
}

// Tells each kind of pending work to end: m_lifetime the polling, m_login the token exchange, and
// finish() the wait for the browser.
SpotifyAccount::~SpotifyAccount()
{
    m_lifetime.cancel();
    m_login.cancel();
    if (m_callback) {
        m_callback->finish(std::make_exception_ptr(Cancelled()));
    }
}

// Like the two setters below, it stores the value before it emits, so a slot that reads the
// account sees the new state. An unchanged value emits nothing.
void SpotifyAccount::setConnected(bool value)
{
    if (m_connected != value) {
        m_connected = value;
        emit connectedChanged(value);
    }
}

void SpotifyAccount::setConnecting(bool value)
{
    if (m_connecting != value) {
        m_connecting = value;
        emit connectingChanged(value);
    }
}

void SpotifyAccount::setStatus(const QString& value)
{
    if (m_status != value) {
        m_status = value;
        emit statusChanged(value);
    }
}

void SpotifyAccount::start(StoredLoginReader readStoredToken)
{
    // Only the first call counts; a second poll loop would double the requests.
    if (m_pollingStarted) {
        return;
    }
    m_pollingStarted = true;
    if (!readStoredToken) {
        SpotifyTokenStore* store = &m_tokenStore;
        readStoredToken = [store] { return store->read(); };
    }
    run(std::move(readStoredToken), m_generation);
}

QCoro::Task<void> SpotifyAccount::run(StoredLoginReader reader, QUuid generation)
{
    QPointer<SpotifyAccount> self(this);
    // A local copy, because the loop condition is tested after waits during which the account may
    // have been destroyed.
    const CancelToken lifetime = m_lifetime;
    Clock& clock = m_clock;

    auto reading = m_storeExecutor.run(std::move(reader));
    const std::optional<QByteArray> bytes = co_await reading;
    if (!self) {
        co_return;
    }
    // A sign-in, cancellation or disconnect made during the read has changed the generation, and
    // what was stored before must not override it.
    if (m_generation == generation && bytes) {
        // An unreadable login is ignored; the account stays signed out.
        if (auto restored = Tokens::fromJson(*bytes)) {
            m_tokens = std::move(restored);
            setConnected(true);
            setStatus(QStringLiteral("Spotify connected"));
        }
    }

    while (!lifetime.isCancelled()) {
        if (!self) {
            co_return;
        }
        // The loop runs while signed out as well; poll() returns at once when there is nothing to
        // do, so a later sign-in needs no new loop.
        co_await self->poll();
        // Cancellation merely cuts the pause short; the loop condition then ends the loop.
        try {
            auto pause = clock.sleep(pollInterval, lifetime);
            co_await pause;
        } catch (const Cancelled&) {
        }
    }
}

void SpotifyAccount::connect()
{
    if (m_connecting) {
        return;
    }
    if (!m_tokenEndpoint.configured()) {
        setStatus(SpotifyTokenEndpoint::notConfigured());
        return;
    }
    setConnecting(true);
    setStatus(QStringLiteral("Waiting for Spotify login in your browser…"));
    // Makes a stored-login read, a poll or a removal still under way stale, so none of them can
    // change the state of the new sign-in.
    m_generation = QUuid::createUuid();
    // cancelLogin() leaves the old token cancelled, so each sign-in needs its own.
    m_login = CancelToken();
    signIn(m_generation, m_login);
}

QCoro::Task<void> SpotifyAccount::signIn(QUuid generation, CancelToken token)
{
    QPointer<SpotifyAccount> self(this);
    std::optional<QString> failure;
    try {
        // The verifier is used in the address and again in the exchange, and the state in the
        // listener and the address. Each pair must hold the same value, so both are made once and
        // kept across the wait.
        const QString verifier = SpotifyOAuth::random();
        const QString state = SpotifyOAuth::random();
        m_callback.reset(new SpotifyCallbackListener(state, m_opener, m_clock, m_environment.callbackPort));
        const QUrl address = m_tokenEndpoint.authorizeUrl(verifier, state);
        const QString code = co_await m_callback->authorize(address);
        if (!self) {
            co_return;
        }
        const Tokens tokens = co_await m_tokenEndpoint.exchange(code, verifier, token);
        if (!self) {
            co_return;
        }
        if (m_generation == generation && !token.isCancelled()) {
            // The login is stored before it is used. If the save throws, m_tokens keeps what it
            // had and the sign-in ends with the store's message.
            co_await saveLogin(tokens);
            if (!self) {
                co_return;
            }
            if (m_generation == generation) {
                m_tokens = tokens;
                setConnected(true);
                m_poller.retryNow();
                // Must come before poll(), which does nothing while m_connecting is set.
                setConnecting(false);
                setStatus(QStringLiteral("Spotify connected · checking playback…"));
                co_await poll();
                if (!self) {
                    co_return;
                }
            }
        }
    } catch (const SpicyLyricsError& error) {
        failure = error.message();
    } catch (const Cancelled&) {
        failure = QString();
    } catch (const std::exception& error) {
        qCDebug(vtIdentity).noquote() << "Spotify login failed:" << error.what();
        failure = QStringLiteral("Spotify login failed. Please try again.");
    } catch (...) {
        failure = QStringLiteral("Spotify login failed. Please try again.");
    }
    // A stale sign-in leaves here without touching the status, m_connecting or m_callback, since
    // these may already belong to a newer one.
    if (!self || m_generation != generation) {
        co_return;
    }
    // A cancellation carries no text; the generation check above keeps the
    // one cancelLogin() set.
    if (failure && !failure->isEmpty()) {
        qCWarning(vtIdentity).noquote() << "Spotify login:" << *failure;
        setStatus(*failure);
    } else if (failure) {
        // A cancellation with the generation unchanged did not come from cancelLogin(), so it is
        // shown as a failed login.
        setStatus(QStringLiteral("Spotify login failed. Please try again."));
    }
    setConnecting(false);
    m_callback.reset();
}

void SpotifyAccount::cancelLogin()
{
    // Changed before anything is ended, so a signIn() that resumes because of it finds itself
    // stale and leaves the status to this method.
    m_generation = QUuid::createUuid();
    m_login.cancel();
    if (m_callback) {
        m_callback->finish(std::make_exception_ptr(Cancelled()));
        m_callback.reset();
    }
    setConnecting(false);
    // Cancelling a repeated sign-in does not drop the login already in use.
    setStatus(m_connected ? QStringLiteral("Spotify connected") : QStringLiteral("Spotify login cancelled"));
}

void SpotifyAccount::disconnect()
{
    cancelLogin();
    // Holds poll() back until the removal ends, so that no new poll renews and saves the login
    // meanwhile. It is a count because disconnect() can be called again before the first removal
    // is done: after two calls, one finished removal still leaves 1.
    ++m_removals;
    removeStoredLogin(m_generation);
}

QCoro::Task<void> SpotifyAccount::removeStoredLogin(QUuid generation)
{
    QPointer<SpotifyAccount> self(this);
    SpotifyTokenStore* store = &m_tokenStore;
    auto job = [store]() -> std::optional<QString> {
        try {
            store->remove();
            return std::nullopt;
        } catch (const SpicyLyricsError& error) {
            return error.message();
        }
    };
    auto removal = m_storeExecutor.run(std::move(job));
    const std::optional<QString> failure = co_await removal;
    if (!self) {
        co_return;
    }
    // Lowered before the generation test, or a removal overtaken by a new sign-in would block
    // polling for good.
    --m_removals;
    if (m_generation != generation) {
        // A new sign-in started meanwhile; it decides what happens next.
        co_return;
    }
    // The login could not be removed from the store, so it is kept in memory too and the account
    // stays connected.
    if (failure) {
        setStatus(*failure);
        co_return;
    }
    m_tokens.reset();
    m_poller.clear();
    setConnected(false);
    setStatus(QStringLiteral("Spotify disconnected"));
}

// The job hands a store failure back as text, and it is thrown again after the wait so that
// signIn() and poll() handle it in their own catch blocks. Only locals are used after the wait, as
// the account may be gone; callers test that themselves.
QCoro::Task<void> SpotifyAccount::saveLogin(Tokens tokens)
{
    SpotifyTokenStore* store = &m_tokenStore;
    const QByteArray json = tokens.toJson();
    auto job = [store, json]() -> std::optional<QString> {
        try {
            store->save(json);
            return std::nullopt;
        } catch (const SpicyLyricsError& error) {
            return error.message();
        }
    };
    // Named, not temporary: the job and its future must outlive the wait.
    auto saving = m_storeExecutor.run(std::move(job));
    const std::optional<QString> failure = co_await saving;
    if (failure) {
        throw SpicyLyricsError::message(*failure);
    }
}

QCoro::Task<void> SpotifyAccount::poll()
{
    if (!m_connected || m_connecting || !m_tokens || !m_poller.due() || m_removals > 0) {
        co_return;
    }
    QPointer<SpotifyAccount> self(this);
    const QUuid generation = m_generation;
    // A copy, since m_tokens can be reset or replaced while a request is waiting.
    Tokens login = *m_tokens;
    const CancelToken lifetime = m_lifetime;

    std::optional<QString> ownText;
    bool failed = false;
    try {
        // The margin is in seconds and the difference in milliseconds. The difference is negative
        // for an expired login, so that one is renewed as well.
        if (m_clock.wallNow().msecsTo(login.expires) < qint64(renewalMargin * 1000)) {
            const Tokens renewed = co_await m_tokenEndpoint.renew(login.refresh, lifetime);
            if (!self || m_generation != generation) {
                co_return;
            }
            co_await saveLogin(renewed);
            if (!self || m_generation != generation) {
                co_return;
            }
            m_tokens = renewed;
            // The request below must carry the new access token, not the one copied at the start.
            login = renewed;
        }
        const HttpResponse response = co_await m_poller.request(login.access, lifetime);
        if (!self || m_generation != generation) {
            co_return;
        }
        const SpotifyPlaybackPoller::Outcome outcome = m_poller.receive(response);
        if (outcome.loginRefused) {
            // Not stored: the next eligible poll renews first.
            m_tokens = Tokens{login.access, login.refresh, distantPastDate()};
        }
        setStatus(outcome.status);
    } catch (const Cancelled&) {
        // Cancellation is not a failure: the status stays and the poller is not told.
        co_return;
    } catch (const SpicyLyricsError& error) {
        failed = true;
        ownText = error.message();
    } catch (const std::exception& error) {
        qCDebug(vtIdentity).noquote() << "Spotify playback poll failed:" << error.what();
        failed = true;
    } catch (...) {
        failed = true;
    }
    // An exception can also arrive after a wait, so a failure that belongs to an earlier
    // generation is dropped here.
    if (!failed || !self || m_generation != generation) {
        co_return;
    }
    m_poller.fail();
    // An error with its own text ends the connection, and polling stops until a sign-in sets
    // m_connected again. Any other failure changes only the status, and a later poll tries again.
    if (ownText) {
        qCWarning(vtIdentity).noquote() << "Spotify playback poll:" << *ownText;
        setConnected(false);
        setStatus(*ownText);
    } else {
        setStatus(QStringLiteral("Could not reach Spotify; local identification remains active."));
    }
}

std::optional<QString> SpotifyAccount::matchingID(const MusicSnapshot& snapshot) const
{
    // m_connected is tested first, so playback the poller may still hold is not used once the
    // connection has been dropped. The two methods below follow the same rule.
    const Playback* playback = m_connected ? m_poller.fresh() : nullptr;
    if (!playback) {
        return std::nullopt;
    }
    return playback->matchingID(snapshot);
}

std::optional<QString> SpotifyAccount::matchingArtists(const MusicSnapshot& snapshot) const
{
    const Playback* playback = m_connected ? m_poller.fresh() : nullptr;
    if (!playback) {
        return std::nullopt;
    }
    return playback->matchingArtists(snapshot);
}

std::optional<QUrl> SpotifyAccount::matchingArtworkURL(const MusicSnapshot& snapshot) const
{
    const Playback* playback = m_connected ? m_poller.fresh() : nullptr;
    if (!playback) {
        return std::nullopt;
    }
    return playback->matchingArtworkURL(snapshot);
}

} // namespace vt
