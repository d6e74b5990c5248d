#include "SpotifyAccount.h"

#include "DecodingError.h"
#include "SpotifastTrackResolver.h"
#include "SpotifyOAuth.h"
#include "SpotifyTokenStore.h"

#include "core/JsonFields.h"
#include "core/Logging.h"
#include "core/UserError.h"
#include "lyrics/SpicyLyricsError.h"
#include "lyrics/SpicyLyricsService.h"
#include "platform/PlayerIdentity.h"
#include "platform/UrlOpener.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vt {

namespace {

const QString initialStatus =
    QStringLiteral("Connect Spotify to identify Spotifast songs without waiting for play history.");
const QString notConfigured = QStringLiteral("Spotify sign-in is not configured in this build.");
const QString scopeName = QStringLiteral("user-read-currently-playing");

constexpr double requestTimeout = 60;
// Token and currently-playing replies are small; anything past this is not one.
constexpr qint64 maxReplyBytes = 1 << 20;
constexpr double distantPast = -std::numeric_limits<double>::infinity();

// Seconds between 1 January 1970 and 1 January 2001, both UTC.
constexpr qint64 referenceOffsetMs = 978307200LL * 1000;

QDateTime distantPastDate()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

QUrl below(const QUrl& base, const QString& path)
{
    QUrl url = base;
    QString prefix = url.path();
    while (prefix.endsWith(QLatin1Char('/'))) {
        prefix.chop(1);
    }
    url.setPath(prefix + path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

// application/x-www-form-urlencoded, every reserved character escaped ("+"
// included, so a code with one reaches the server as "%2B").
QByteArray formBody(const QMap<QString, QString>& form)
{
    QByteArray out;
    for (auto it = form.cbegin(); it != form.cend(); ++it) {
        if (!out.isEmpty()) {
            out += '&';
        }
        out += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return out;
}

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

// A required field is present and of its type, else the reply is not one.
template <class T>
T required(const std::optional<T>& value)
{
    if (!value) {
        throw DecodingError();
    }
    return *value;
}

void requireUsable(const JsonFields& fields)
{
    if (!fields.usable()) {
        throw DecodingError();
    }
}

QJsonObject requiredObject(const QJsonValue& value)
{
    if (!value.isObject()) {
        throw DecodingError();
    }
    return value.toObject();
}

QJsonObject parseObject(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw DecodingError();
    }
    return document.object();
}

bool playsSpotify(const MusicSnapshot& snapshot)
{
    return snapshot.sourceBundleIdentifier == PlayerIdentity::spotifastMark
        || snapshot.source == PlaybackSource::spotify
        || (snapshot.source == PlaybackSource::system
            && snapshot.sourceBundleIdentifier == PlayerIdentity::spotify);
}

} // namespace

// Tokens ---------------------------------------------------------------------

QByteArray SpotifyAccount::Tokens::toJson() const
{
    const double expiry = double(expires.toMSecsSinceEpoch() - referenceOffsetMs) / 1000.0;
    return QJsonDocument(QJsonObject{
                             {QStringLiteral("access"), access},
                             {QStringLiteral("refresh"), refresh},
                             {QStringLiteral("expires"), expiry},
                         })
        .toJson(QJsonDocument::Compact);
}

std::optional<SpotifyAccount::Tokens> SpotifyAccount::Tokens::fromJson(const QByteArray& json)
{
    try {
        JsonFields object(parseObject(json));
        const double number = required(object.number("expires"));
        if (!std::isfinite(number)) {
            return std::nullopt;
        }
        // Far enough either way to mean "long ago" or "not soon", and still a date.
        const double expiry = std::clamp(number, -1.0e11, 1.0e11);
        Tokens tokens;
        tokens.access = required(object.text("access"));
        tokens.refresh = required(object.text("refresh"));
        tokens.expires = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(expiry * 1000)) + referenceOffsetMs,
                                                        Qt::UTC);
        return tokens;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// Playback -------------------------------------------------------------------

SpotifyAccount::Playback SpotifyAccount::Playback::decode(const QByteArray& json)
{
    JsonFields root(parseObject(json));
    Playback playback;
    const std::optional<QJsonObject> itemObject = root.object("item");
    requireUsable(root);
    if (!itemObject) {
        return playback;
    }
    JsonFields item(*itemObject);
    Track track;
    track.id = item.text("id");
    track.name = required(item.text("name"));
    track.duration_ms = required(item.number("duration_ms"));
    for (const QJsonValue& artist : required(item.array("artists"))) {
        track.artists.push_back({required(JsonFields(requiredObject(artist)).text("name"))});
    }
    JsonFields album(required(item.object("album")));
    track.album.name = required(album.text("name"));
    if (const std::optional<QJsonArray> images = album.array("images")) {
        std::vector<Track::Album::ArtworkImage> list;
        for (const QJsonValue& imageValue : *images) {
            JsonFields image(requiredObject(imageValue));
            const QUrl url(required(image.text("url")), QUrl::StrictMode);
            if (!url.isValid() || url.isEmpty()) {
                throw DecodingError();
            }
            std::optional<qint64> width;
            if (const std::optional<double> number = image.number("width")) {
                if (!std::isfinite(*number) || std::trunc(*number) != *number || std::abs(*number) > 9.0e15) {
                    throw DecodingError();
                }
                width = qint64(*number);
            }
            requireUsable(image);
            list.push_back({url, width});
        }
        track.album.images = std::move(list);
    }
    requireUsable(album);
    if (const std::optional<bool> local = item.boolean("is_local")) {
        track.is_local = *local;
    }
    requireUsable(item);
    playback.item = std::move(track);
    return playback;
}

std::optional<QString> SpotifyAccount::Playback::matchingID(const MusicSnapshot& snapshot) const
{
    if (!playsSpotify(snapshot) || !item || item->is_local.value_or(false) || !item->id) {
        return std::nullopt;
    }
    const QString& id = *item->id;
    if (SpicyLyricsService::trackID(id) != id) {
        return std::nullopt;
    }
    const auto native = SpicyLyricsService::nativeSpotifyID(snapshot);
    if (native == id && snapshot.title == item->name && std::isfinite(snapshot.duration)
        && std::isfinite(item->duration_ms) && std::abs(item->duration_ms / 1000.0 - snapshot.duration) <= 1.0) {
        return id;
    }
    SpotifastTrackResolver::Entry entry;
    entry.track.uri = QStringLiteral("spotify:track:") + id;
    entry.track.name = item->name;
    entry.track.duration_ms = item->duration_ms;
    for (const auto& artist : item->artists) {
        entry.track.artists.push_back({artist.name});
    }
    entry.track.album.name = item->album.name;
    return SpotifastTrackResolver::match(snapshot, {entry});
}

std::optional<QString> SpotifyAccount::Playback::matchingArtists(const MusicSnapshot& snapshot) const
{
    if (!matchingID(snapshot)) {
        return std::nullopt;
    }
    QStringList names;
    for (const auto& artist : item->artists) {
        const QString name = artist.name.trimmed();
        if (!name.isEmpty()) {
            names.append(name);
        }
    }
    if (names.isEmpty()) {
        return std::nullopt;
    }
    return names.join(QLatin1String(", "));
}

std::optional<QUrl> SpotifyAccount::Playback::matchingArtworkURL(const MusicSnapshot& snapshot) const
{
    const auto id = matchingID(snapshot);
    if (!id) {
        return std::nullopt;
    }
    if (snapshot.source == PlaybackSource::spotify && SpicyLyricsService::trackID(snapshot.trackID) != *id) {
        return std::nullopt;
    }
    if (!item->album.images) {
        return std::nullopt;
    }
    const Track::Album::ArtworkImage* widest = nullptr;
    for (const auto& image : *item->album.images) {
        if (image.url.scheme() != QLatin1String("https")) {
            continue;
        }
        if (!widest || image.width.value_or(0) > widest->width.value_or(0)) {
            widest = &image;
        }
    }
    if (!widest) {
        return std::nullopt;
    }
    return widest->url;
}

// Account --------------------------------------------------------------------

SpotifyAccount::SpotifyAccount(SpotifyEnvironment environment, QObject* parent)
    : QObject(parent), m_environment(environment), m_endpoints(*environment.endpoints),
      m_clock(*environment.clock),
      m_tokenStore(environment.tokenStore ? *environment.tokenStore : SpotifyTokenStore::standard()),
      m_opener(environment.opener ? *environment.opener : UrlOpener::system()), m_status(initialStatus),
      m_generation(QUuid::createUuid()), m_sampled(distantPast), m_retryAt(distantPast),
      m_session(RedirectPolicy::refuse, m_clock)
{
}

SpotifyAccount::~SpotifyAccount()
{
    m_lifetime.cancel();
    m_login.cancel();
    if (m_callback) {
        m_callback->finish(std::make_exception_ptr(Cancelled()));
    }
}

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
    const CancelToken lifetime = m_lifetime;
    Clock& clock = m_clock;

    auto reading = m_storeExecutor.run(std::move(reader));
    const std::optional<QByteArray> bytes = co_await reading;
    if (!self) {
        co_return;
    }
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
        co_await self->poll();
        try {
            auto pause = clock.sleep(pollInterval, lifetime);
            co_await pause;
        } catch (const Cancelled&) {
        }
    }
}

QString SpotifyAccount::redirectUri() const
{
    return QStringLiteral("http://127.0.0.1:%1/spotify/callback").arg(m_environment.callbackPort);
}

QUrl SpotifyAccount::authorizeUrl(const QString& verifier, const QString& state) const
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
    QUrl url = below(m_endpoints.spotifyAccounts, QStringLiteral("/authorize"));
    url.setQuery(QString::fromLatin1(formBody(items)), QUrl::StrictMode);
    return url;
}

void SpotifyAccount::connect()
{
    if (m_connecting) {
        return;
    }
    if (m_endpoints.spotifyClientId.isEmpty() || !Endpoints::isUsableBase(m_endpoints.spotifyAccounts)) {
        setStatus(notConfigured);
        return;
    }
    setConnecting(true);
    setStatus(QStringLiteral("Waiting for Spotify login in your browser…"));
    m_generation = QUuid::createUuid();
    m_login = CancelToken();
    signIn(m_generation, m_login);
}

QCoro::Task<void> SpotifyAccount::signIn(QUuid generation, CancelToken token)
{
    QPointer<SpotifyAccount> self(this);
    std::optional<QString> failure;
    try {
        const QString verifier = SpotifyOAuth::random();
        const QString state = SpotifyOAuth::random();
        m_callback.reset(new SpotifyCallbackListener(state, m_opener, m_clock, m_environment.callbackPort));
        const QUrl address = authorizeUrl(verifier, state);
        const QString code = co_await m_callback->authorize(address);
        if (!self) {
            co_return;
        }
        QMap<QString, QString> form;
        form.insert(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
        form.insert(QStringLiteral("code"), code);
        form.insert(QStringLiteral("redirect_uri"), redirectUri());
        form.insert(QStringLiteral("code_verifier"), verifier);
        const std::optional<QString> noRefresh;
        const Tokens tokens = co_await tokenRequest(std::move(form), noRefresh, token);
        if (!self) {
            co_return;
        }
        if (m_generation == generation && !token.isCancelled()) {
            co_await saveLogin(tokens);
            if (!self) {
                co_return;
            }
            if (m_generation == generation) {
                m_tokens = tokens;
                setConnected(true);
                m_retryAt = distantPast;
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
    if (!self || m_generation != generation) {
        co_return;
    }
    // A cancellation carries no text; the generation check above keeps the
    // one cancelLogin() set.
    if (failure && !failure->isEmpty()) {
        qCWarning(vtIdentity).noquote() << "Spotify login:" << *failure;
        setStatus(*failure);
    } else if (failure) {
        setStatus(QStringLiteral("Spotify login failed. Please try again."));
    }
    setConnecting(false);
    m_callback.reset();
}

void SpotifyAccount::cancelLogin()
{
    m_generation = QUuid::createUuid();
    m_login.cancel();
    if (m_callback) {
        m_callback->finish(std::make_exception_ptr(Cancelled()));
        m_callback.reset();
    }
    setConnecting(false);
    setStatus(m_connected ? QStringLiteral("Spotify connected") : QStringLiteral("Spotify login cancelled"));
}

void SpotifyAccount::disconnect()
{
    cancelLogin();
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
    --m_removals;
    if (m_generation != generation) {
        // A new sign-in started meanwhile; it decides what happens next.
        co_return;
    }
    if (failure) {
        setStatus(*failure);
        co_return;
    }
    m_tokens.reset();
    m_current.reset();
    setConnected(false);
    setStatus(QStringLiteral("Spotify disconnected"));
}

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

QCoro::Task<SpotifyAccount::Tokens> SpotifyAccount::tokenRequest(QMap<QString, QString> form,
                                                                  std::optional<QString> oldRefresh,
                                                                  CancelToken token)
{
    if (m_endpoints.spotifyClientId.isEmpty() || !Endpoints::isUsableBase(m_endpoints.spotifyAccounts)) {
        throw UserError(notConfigured);
    }
    form.insert(QStringLiteral("client_id"), m_endpoints.spotifyClientId);

    HttpRequest request;
    request.method = "POST";
    request.url = below(m_endpoints.spotifyAccounts, QStringLiteral("/api/token"));
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = formBody(form);
    request.idleTimeout = requestTimeout;
    request.maxBodyBytes = maxReplyBytes;
    const QPointer<SpotifyAccount> self(this);
    const HttpResponse response = co_await m_session.send(std::move(request), token);
    if (!self) {
        throw Cancelled();
    }
    const Clock& clock = m_clock;

    if (response.status == 400 || response.status == 401) {
        throw SpicyLyricsError::message(QStringLiteral("Spotify login expired or was rejected. Reconnect Spotify."));
    }
    if (response.status != 200) {
        throw NetworkError(NetworkError::Kind::badServerResponse);
    }

    JsonFields reply(parseObject(response.body));
    const QString accessToken = required(reply.text("access_token"));
    const std::optional<QString> refreshToken = reply.text("refresh_token");
    const double expiresIn = required(reply.number("expires_in"));
    const QString tokenType = required(reply.text("token_type"));
    const std::optional<QString> scope = reply.text("scope");
    requireUsable(reply);

    const std::optional<QString> refresh = refreshToken ? refreshToken : oldRefresh;
    if (tokenType.toLower() != QLatin1String("bearer") || accessToken.isEmpty() || !std::isfinite(expiresIn)
        || expiresIn <= 0 || !refresh || refresh->isEmpty()) {
        throw SpicyLyricsError::message(QStringLiteral("Spotify returned an incomplete login. Reconnect Spotify."));
    }
    if (scope && !scope->split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(scopeName)) {
        throw SpicyLyricsError::message(QStringLiteral("Playback permission was not granted. Reconnect Spotify."));
    }
    co_return Tokens{accessToken, *refresh, clock.wallNow().addMSecs(qint64(std::llround(
                                                std::min(expiresIn, 1.0e12) * 1000)))};
}

QCoro::Task<void> SpotifyAccount::poll()
{
    if (!m_connected || m_connecting || !m_tokens || m_clock.now() < m_retryAt || m_removals > 0) {
        co_return;
    }
    QPointer<SpotifyAccount> self(this);
    const QUuid generation = m_generation;
    Tokens login = *m_tokens;
    const CancelToken lifetime = m_lifetime;

    std::optional<QString> ownText;
    bool failed = false;
    try {
        if (m_clock.wallNow().msecsTo(login.expires) < qint64(renewalMargin * 1000)) {
            QMap<QString, QString> form;
            form.insert(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
            form.insert(QStringLiteral("refresh_token"), login.refresh);
            const Tokens renewed = co_await tokenRequest(std::move(form), login.refresh, lifetime);
            if (!self || m_generation != generation) {
                co_return;
            }
            co_await saveLogin(renewed);
            if (!self || m_generation != generation) {
                co_return;
            }
            m_tokens = renewed;
            login = renewed;
        }
        if (!Endpoints::isUsableBase(m_endpoints.spotifyApi)) {
            throw UserError(QStringLiteral("The Spotify Web API is not configured."));
        }
        HttpRequest request;
        request.url = below(m_endpoints.spotifyApi, QStringLiteral("/v1/me/player/currently-playing"));
        request.headers = {{"Authorization", "Bearer " + login.access.toUtf8()}};
        request.idleTimeout = requestTimeout;
        request.maxBodyBytes = maxReplyBytes;
        const HttpResponse response = co_await m_session.send(std::move(request), lifetime);
        if (!self || m_generation != generation) {
            co_return;
        }
        m_current.reset();
        const double now = m_clock.now();
        switch (response.status) {
        case 200: {
            Playback playback = Playback::decode(response.body);
            const bool hasItem = playback.item.has_value();
            m_current = std::move(playback);
            m_sampled = now;
            setStatus(hasItem ? QStringLiteral("Spotify connected · live track identification active")
                              : QStringLiteral("Spotify reports no music track"));
            break;
        }
        case 204:
            setStatus(QStringLiteral("Spotify connected · no playback reported by Spotify"));
            break;
        case 401:
            // Not stored: the next eligible poll renews first.
            m_tokens = Tokens{login.access, login.refresh, distantPastDate()};
            m_retryAt = now + 5;
            setStatus(QStringLiteral("Refreshing Spotify login…"));
            break;
        case 403:
            m_retryAt = now + 60;
            setStatus(QStringLiteral("Spotify denied playback access. Check the developer app’s allowed users and "
                                     "account eligibility."));
            break;
        case 429:
            m_retryAt = now + retryAfter(response.header("Retry-After"));
            setStatus(QStringLiteral("Spotify rate limit reached. Retrying automatically."));
            break;
        default:
            m_retryAt = now + 15;
            setStatus(QStringLiteral("Spotify temporarily unavailable; local identification remains active."));
            break;
        }
    } catch (const Cancelled&) {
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
    if (!failed || !self || m_generation != generation) {
        co_return;
    }
    m_current.reset();
    m_retryAt = m_clock.now() + 30;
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
    if (!m_connected || !(m_clock.now() - m_sampled < freshness) || !m_current) {
        return std::nullopt;
    }
    return m_current->matchingID(snapshot);
}

std::optional<QString> SpotifyAccount::matchingArtists(const MusicSnapshot& snapshot) const
{
    if (!m_connected || !(m_clock.now() - m_sampled < freshness) || !m_current) {
        return std::nullopt;
    }
    return m_current->matchingArtists(snapshot);
}

std::optional<QUrl> SpotifyAccount::matchingArtworkURL(const MusicSnapshot& snapshot) const
{
    if (!m_connected || !(m_clock.now() - m_sampled < freshness) || !m_current) {
        return std::nullopt;
    }
    return m_current->matchingArtworkURL(snapshot);
}

} // namespace vt
