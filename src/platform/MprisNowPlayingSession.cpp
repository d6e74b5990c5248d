#include "MprisNowPlayingSession.h"

#include "PlayerIdentity.h"

#include "core/HttpClient.h"
#include "core/Logging.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QPointer>
#include <QThread>

#include <cmath>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

const QString mprisPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString mprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
// The session's own signal, sent to itself.
const QString probePath = QStringLiteral("/app/versetide/NowPlaying");
const QString probeInterface = QStringLiteral("app.versetide.NowPlaying");
const QString probeMember = QStringLiteral("Listening");

QVariantMap asMap(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    }
    return value.toMap();
}

std::optional<double> asNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const double number = value.toDouble();
        if (std::isfinite(number)) {
            return number;
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> asText(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QString) {
        return value.toString();
    }
    return std::nullopt;
}

// xesam:artist and xesam:composer are lists; a few players send one text.
std::optional<QString> asJoinedText(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QStringList) {
        return value.toStringList().join(QStringLiteral(", "));
    }
    return asText(value);
}

QString trackPath(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

bool flag(const QVariantMap& properties, const QString& key)
{
    const QVariant value = properties.value(key);
    return value.metaType().id() == QMetaType::Bool && value.toBool();
}

QString titleOf(const QVariantMap& properties)
{
    return asText(asMap(properties.value(QStringLiteral("Metadata"))).value(QStringLiteral("xesam:title")))
        .value_or(QString());
}

bool hasTitle(const QVariantMap& properties)
{
    return !titleOf(properties).trimmed().isEmpty();
}

QString statusOf(const QVariantMap& properties)
{
    return properties.value(QStringLiteral("PlaybackStatus")).toString();
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit)
{
    // O_NONBLOCK: a FIFO put in the file's place must not hold the reader.
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<QByteArray> result;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= limit) {
        QByteArray bytes;
        bytes.resize(qsizetype(info.st_size) + 1);
        qsizetype total = 0;
        while (total < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            total += got;
        }
        if (total > 0 && total <= limit) {
            bytes.truncate(total);
            result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

} // namespace

NowPlayingSession& NowPlayingSession::system()
{
    static MprisNowPlayingSession* session = [] {
        auto* made = new MprisNowPlayingSession();
        // Bus signals are handled on the main thread whoever asked first.
        if (QCoreApplication* app = QCoreApplication::instance(); app && made->thread() != app->thread()) {
            made->moveToThread(app->thread());
        }
        return made;
    }();
    return *session;
}

// Receives the bus's signals for a session, on the session's own thread.
class MprisSignalWatcher final : public QObject {
    Q_OBJECT
public:
    explicit MprisSignalWatcher(MprisNowPlayingSession& session) : m_session(session) {}

public slots:
    void nameOwnerChanged(const QString& name, const QString&, const QString& newOwner)
    {
        m_session.ownerChanged(name, newOwner);
    }

    void propertiesChanged(const QString& interface, const QVariantMap&, const QStringList&, const QDBusMessage& message)
    {
        m_session.propertiesChanged(message.service(), interface);
    }

    void listening() { m_session.m_following = true; }

private:
    MprisNowPlayingSession& m_session;
};

MprisNowPlayingSession::MprisNowPlayingSession(QDBusConnection bus, Clock& clock)
    : m_bus(std::move(bus))
    , m_clock(clock)
    , m_watcher(std::make_unique<MprisSignalWatcher>(*this))
{
    m_watcherThread.setObjectName(QStringLiteral("MPRIS signals"));
    m_watcherThread.start();
    m_watcher->moveToThread(&m_watcherThread);
    if (!m_bus.isConnected()) {
        return;
    }
    const bool owners = m_bus.connect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"),
                                      m_watcher.get(), SLOT(nameOwnerChanged(QString, QString, QString)));
    const bool properties = m_bus.connect(QString(), mprisPath, propertiesInterface, QStringLiteral("PropertiesChanged"),
                                          m_watcher.get(),
                                          SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    // The bus's default connections hold signals back until the main event
    // loop first runs: players are followed once a signal of the session's
    // own has come back.
    if (owners && properties &&
        m_bus.connect(m_bus.baseService(), probePath, probeInterface, probeMember, m_watcher.get(), SLOT(listening()))) {
        m_bus.send(QDBusMessage::createSignal(probePath, probeInterface, probeMember));
    }
}

MprisNowPlayingSession::~MprisNowPlayingSession()
{
    if (m_bus.isConnected()) {
        m_bus.disconnect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"), m_watcher.get(),
                         SLOT(nameOwnerChanged(QString, QString, QString)));
        m_bus.disconnect(QString(), mprisPath, propertiesInterface, QStringLiteral("PropertiesChanged"),
                         m_watcher.get(), SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
        m_bus.disconnect(m_bus.baseService(), probePath, probeInterface, probeMember, m_watcher.get(),
                         SLOT(listening()));
    }
    m_watcherThread.quit();
    m_watcherThread.wait();
    m_watcher.reset();
}

bool MprisNowPlayingSession::followsPlayers() const
{
    return m_following.load();
}

QStringList MprisNowPlayingSession::playerNames() const
{
    QMutexLocker lock(&m_mutex);
    return m_names;
}

void MprisNowPlayingSession::ownerChanged(const QString& name, const QString& newOwner)
{
    if (name.startsWith(u':')) {
        if (newOwner.isEmpty()) {
            QMutexLocker lock(&m_mutex);
            m_changes.remove(name); // the connection is gone
        }
        return;
    }
    if (!name.startsWith(mprisPrefix)) {
        return;
    }
    QMutexLocker lock(&m_mutex);
    m_players.remove(name);
    if (!m_discovered) {
        return;
    }
    m_names.removeAll(name);
    if (!newOwner.isEmpty()) {
        m_names.append(name);
        m_names.sort();
    }
}

void MprisNowPlayingSession::propertiesChanged(const QString& sender, const QString& interface)
{
    if (sender.isEmpty() || interface != playerInterface) {
        return;
    }
    QMutexLocker lock(&m_mutex);
    ++m_changes[sender];
}

void MprisNowPlayingSession::settle()
{
    // The bus hands signals to the watcher's thread in the order they came,
    // before the answers that followed them; once this empty call has run
    // there, so has every signal before it.
    QMetaObject::invokeMethod(m_watcher.get(), [] {}, Qt::BlockingQueuedConnection);
}

void MprisNowPlayingSession::discover()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_discovered) {
            return;
        }
    }
    if (!m_bus.isConnected()) {
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("ListNames"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return;
    }
    QStringList names;
    for (const QString& name : reply.arguments().constFirst().toStringList()) {
        if (name.startsWith(mprisPrefix) && name.size() > mprisPrefix.size()) {
            names.append(name);
        }
    }
    names.sort();
    QMutexLocker lock(&m_mutex);
    if (!m_discovered) {
        m_names = names;
        m_discovered = true;
    }
}

std::optional<QVariantMap> MprisNowPlayingSession::getAll(const QString& name, const QString& interface,
                                                          QString* sender) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(name, mprisPath, propertiesInterface, QStringLiteral("GetAll"));
    call << interface;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    if (sender) {
        *sender = reply.service();
    }
    return asMap(reply.arguments().constFirst());
}

NowPlayingPlayer MprisNowPlayingSession::identity(const QString& name)
{
    {
        QMutexLocker lock(&m_mutex);
        if (const auto found = m_players.constFind(name); found != m_players.constEnd() && found->identity) {
            return *found->identity;
        }
    }
    NowPlayingPlayer player;
    if (const auto root = getAll(name, rootInterface)) {
        player.displayName = asText(root->value(QStringLiteral("Identity")));
        if (player.displayName && player.displayName->isEmpty()) {
            player.displayName.reset();
        }
        player.bundleIdentifier =
            PlayerIdentity::bundleIdentifier(asText(root->value(QStringLiteral("DesktopEntry"))).value_or(QString()));
        QMutexLocker lock(&m_mutex);
        if (m_names.contains(name)) {
            m_players[name].identity = player;
        }
    }
    return player;
}

std::optional<QVariantMap> MprisNowPlayingSession::playerProperties(const QString& name, bool fresh)
{
    if (fresh || !m_following) {
        return getAll(name, playerInterface);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(name, mprisPath, propertiesInterface, QStringLiteral("Get"));
    call << playerInterface << QStringLiteral("Position");
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, callTimeoutMs);
    const QString owner = reply.service();
    std::optional<QVariant> position;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        position = reply.arguments().constFirst().value<QDBusVariant>().variant();
    } else if (reply.type() != QDBusMessage::ErrorMessage || !owner.startsWith(u':')) {
        // Not the player's own refusal: gone, or not answering.
        return std::nullopt;
    }
    settle();
    // Signals are told apart by their sender, so only a player with a
    // connection name of its own is kept.
    const bool keepable = owner.startsWith(u':');
    std::optional<QVariantMap> properties;
    quint64 changes = 0;
    {
        QMutexLocker lock(&m_mutex);
        changes = m_changes.value(owner);
        const auto found = m_players.constFind(name);
        if (keepable && found != m_players.constEnd() && found->properties && found->owner == owner &&
            found->readAt == changes) {
            properties = found->properties;
        }
    }
    if (properties) {
        if (position) {
            properties->insert(QStringLiteral("Position"), *position);
        } else {
            properties->remove(QStringLiteral("Position"));
        }
        return properties;
    }
    // A change the player signals after this answer counts past `changes`:
    // the next read reads again.
    QString sender;
    properties = getAll(name, playerInterface, &sender);
    if (properties && keepable && sender == owner) {
        QMutexLocker lock(&m_mutex);
        if (m_names.contains(name)) {
            PlayerState& state = m_players[name];
            state.owner = owner;
            state.readAt = changes;
            state.properties = properties;
        }
    }
    return properties;
}

std::optional<MprisNowPlayingSession::Player> MprisNowPlayingSession::choose(bool fresh)
{
    discover();
    if (m_following) {
        // Players that came or went before the bus answers this are taken in
        // before the names are.
        const QDBusMessage ping = QDBusMessage::createMethodCall(busService, busPath,
                                                                 QStringLiteral("org.freedesktop.DBus.Peer"),
                                                                 QStringLiteral("Ping"));
        m_bus.call(ping, QDBus::Block, callTimeoutMs);
        settle();
    }
    QStringList names;
    QString previous;
    {
        QMutexLocker lock(&m_mutex);
        names = m_names;
        previous = m_previous;
    }
    // The previous player is asked first: while it plays nobody else is.
    if (names.removeOne(previous)) {
        names.prepend(previous);
    } else {
        previous.clear();
    }
    std::optional<Player> firstPlaying;
    std::optional<Player> firstPaused;
    for (const QString& name : std::as_const(names)) {
        auto properties = playerProperties(name, fresh);
        if (!properties || !hasTitle(*properties)) {
            continue;
        }
        const QString status = statusOf(*properties);
        if (status == QLatin1StringView("Playing")) {
            firstPlaying = Player{name, std::move(*properties), {}};
            break;
        }
        if (status == QLatin1StringView("Paused") && !firstPaused) {
            firstPaused = Player{name, std::move(*properties), {}};
        }
    }
    std::optional<Player> chosen = firstPlaying ? std::move(firstPlaying) : std::move(firstPaused);
    if (chosen) {
        chosen->identity = identity(chosen->name);
        QMutexLocker lock(&m_mutex);
        m_previous = chosen->name;
    }
    return chosen;
}

std::vector<NowPlayingPlayer> MprisNowPlayingSession::players()
{
    discover();
    std::vector<NowPlayingPlayer> result;
    for (const QString& name : playerNames()) {
        result.push_back(identity(name));
    }
    return result;
}

std::optional<NowPlayingItem> MprisNowPlayingSession::nowPlayingItem()
{
    const auto player = choose(false);
    if (!player) {
        return std::nullopt;
    }
    return item(*player);
}

NowPlayingItem MprisNowPlayingSession::item(const Player& player)
{
    const QVariantMap& properties = player.properties;
    const QVariantMap metadata = asMap(properties.value(QStringLiteral("Metadata")));
    NowPlayingItem result;
    result.player = player.identity;
    NowPlayingInfo& info = result.info;
    info.title = asText(metadata.value(QStringLiteral("xesam:title")));
    info.artist = asJoinedText(metadata.value(QStringLiteral("xesam:artist")));
    info.album = asText(metadata.value(QStringLiteral("xesam:album")));
    info.composer = asJoinedText(metadata.value(QStringLiteral("xesam:composer")));
    info.contentItemIdentifier = PlayerIdentity::contentItemIdentifier(
        player.identity.bundleIdentifier, trackPath(metadata.value(QStringLiteral("mpris:trackid"))));
    if (const auto length = asNumber(metadata.value(QStringLiteral("mpris:length")))) {
        info.duration = *length / 1e6;
    }
    if (const auto position = asNumber(properties.value(QStringLiteral("Position")))) {
        info.elapsedTime = *position / 1e6;
    }
    const bool playing = statusOf(properties) == QLatin1StringView("Playing");
    info.playbackRate = playing ? asNumber(properties.value(QStringLiteral("Rate"))).value_or(1.0) : 0.0;
    info.timestamp = m_clock.now();
    if (const QVariant shuffle = properties.value(QStringLiteral("Shuffle")); shuffle.metaType().id() == QMetaType::Bool) {
        info.shuffleMode = shuffle.toBool() ? 1 : 0;
    }
    if (const auto loop = asText(properties.value(QStringLiteral("LoopStatus")))) {
        if (*loop == QLatin1StringView("None")) {
            info.repeatMode = 0;
        } else if (*loop == QLatin1StringView("Track")) {
            info.repeatMode = 1;
        } else if (*loop == QLatin1StringView("Playlist")) {
            info.repeatMode = 2;
        }
    }
    if (const auto art = asText(metadata.value(QStringLiteral("mpris:artUrl"))); art && !art->isEmpty()) {
        const QUrl address(*art);
        const QString scheme = address.scheme();
        if (scheme == QLatin1StringView("file") || scheme == QLatin1StringView("data")) {
            info.artworkData = cachedArtwork(address);
        } else if (scheme == QLatin1StringView("https")) {
            info.artworkAddress = address;
        }
    }
    return result;
}

std::optional<QByteArray> MprisNowPlayingSession::cachedArtwork(const QUrl& address)
{
    // A player keeps one cover for a whole song; it is read again only when
    // the file changes.
    QByteArray stamp;
    if (address.isLocalFile()) {
        struct stat info {};
        if (::stat(QFile::encodeName(address.toLocalFile()).constData(), &info) != 0) {
            return std::nullopt;
        }
        stamp = QByteArray::number(qint64(info.st_size)) + ':' + QByteArray::number(qint64(info.st_mtim.tv_sec)) +
                ':' + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ':' + QByteArray::number(qulonglong(info.st_ino));
    }
    QMutexLocker lock(&m_mutex);
    if (address == m_artworkAddress && stamp == m_artworkStamp) {
        return m_artwork;
    }
    m_artwork = localArtwork(address);
    m_artworkAddress = address;
    m_artworkStamp = stamp;
    return m_artwork;
}

std::optional<QByteArray> MprisNowPlayingSession::localArtwork(const QUrl& address)
{
    if (address.isLocalFile()) {
        return readRegularFile(address.toLocalFile(), artworkByteLimit);
    }
    if (address.scheme() != QLatin1StringView("data")) {
        return std::nullopt;
    }
    // data:[<media type>][;base64],<data>
    const QByteArray text = address.toEncoded(QUrl::FullyEncoded);
    const qsizetype comma = text.indexOf(',');
    if (comma < 0 || text.size() - comma > artworkByteLimit * 2) {
        return std::nullopt;
    }
    const QByteArray header = text.mid(5, comma - 5);
    const QByteArray payload = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    QByteArray bytes;
    if (header.endsWith(";base64")) {
        auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            return std::nullopt;
        }
        bytes = std::move(*decoded);
    } else {
        bytes = payload;
    }
    if (bytes.isEmpty() || bytes.size() > artworkByteLimit) {
        return std::nullopt;
    }
    return bytes;
}

bool MprisNowPlayingSession::sendCommand(NowPlayingCommand command, std::optional<double> position)
{
    // CanControl and the track may change without a signal; a command is
    // rare enough to read them afresh.
    const auto player = choose(true);
    if (!player) {
        return false;
    }
    const QVariantMap& properties = player->properties;
    if (!flag(properties, QStringLiteral("CanControl"))) {
        return false;
    }
    auto method = [&](const QString& member) {
        return QDBusMessage::createMethodCall(player->name, mprisPath, playerInterface, member);
    };
    auto setProperty = [&](const QString& property, const QVariant& value) {
        QDBusMessage call = QDBusMessage::createMethodCall(player->name, mprisPath, propertiesInterface,
                                                           QStringLiteral("Set"));
        call << playerInterface << property << QVariant::fromValue(QDBusVariant(value));
        return call;
    };
    QDBusMessage call;
    switch (command) {
    case NowPlayingCommand::togglePlayPause: {
        const bool playing = statusOf(properties) == QLatin1StringView("Playing");
        if (!flag(properties, playing ? QStringLiteral("CanPause") : QStringLiteral("CanPlay"))) {
            return false;
        }
        call = method(QStringLiteral("PlayPause"));
        break;
    }
    case NowPlayingCommand::nextTrack:
        if (!flag(properties, QStringLiteral("CanGoNext"))) {
            return false;
        }
        call = method(QStringLiteral("Next"));
        break;
    case NowPlayingCommand::previousTrack:
        if (!flag(properties, QStringLiteral("CanGoPrevious"))) {
            return false;
        }
        call = method(QStringLiteral("Previous"));
        break;
    case NowPlayingCommand::advanceShuffleMode: {
        const QVariant shuffle = properties.value(QStringLiteral("Shuffle"));
        if (shuffle.metaType().id() != QMetaType::Bool) {
            return false;
        }
        call = setProperty(QStringLiteral("Shuffle"), !shuffle.toBool());
        break;
    }
    case NowPlayingCommand::advanceRepeatMode: {
        const auto loop = asText(properties.value(QStringLiteral("LoopStatus")));
        if (!loop) {
            return false;
        }
        // Off, all, one, and round again.
        QString next;
        if (*loop == QLatin1StringView("None")) {
            next = QStringLiteral("Playlist");
        } else if (*loop == QLatin1StringView("Playlist")) {
            next = QStringLiteral("Track");
        } else {
            next = QStringLiteral("None");
        }
        call = setProperty(QStringLiteral("LoopStatus"), next);
        break;
    }
    case NowPlayingCommand::changePlaybackPosition: {
        if (!flag(properties, QStringLiteral("CanSeek"))) {
            return false;
        }
        const QVariantMap metadata = asMap(properties.value(QStringLiteral("Metadata")));
        const QString track = trackPath(metadata.value(QStringLiteral("mpris:trackid")));
        if (track.isEmpty() || track == QLatin1StringView("/org/mpris/MediaPlayer2/TrackList/NoTrack") ||
            !QDBusObjectPath(track).path().startsWith(u'/')) {
            return false;
        }
        double seconds = position.value_or(0);
        if (!std::isfinite(seconds) || seconds < 0) {
            seconds = 0;
        }
        call = method(QStringLiteral("SetPosition"));
        call << QVariant::fromValue(QDBusObjectPath(track)) << qlonglong(std::llround(seconds * 1e6));
        break;
    }
    }
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, callTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

QCoro::Task<std::optional<QByteArray>> MprisNowPlayingSession::requestArtwork(CancelToken token)
{
    QPointer<MprisNowPlayingSession> self(this);
    auto read = [this] { return nowPlayingItem(); };
    QFuture<std::optional<NowPlayingItem>> pending = m_executor.run(read);
    const std::optional<NowPlayingItem> current = co_await pending;
    if (!self || !current || token.isCancelled()) {
        co_return std::nullopt;
    }
    if (current->info.artworkData) {
        co_return current->info.artworkData;
    }
    const std::optional<QUrl> address = current->info.artworkAddress;
    if (!address || address->scheme() != QLatin1StringView("https")) {
        co_return std::nullopt;
    }
    if (!m_http) {
        m_http = std::make_unique<HttpClient>(RedirectPolicy::httpsOnly, m_clock);
    }
    CancelToken fetch;
    const QMetaObject::Connection forward = token.onCancel(this, [fetch] { fetch.cancel(); });
    const auto deadline = m_clock.schedule(artworkFetchSeconds, [fetch] { fetch.cancel(); });
    HttpRequest request;
    request.url = *address;
    request.idleTimeout = artworkFetchSeconds;
    request.maxBodyBytes = artworkByteLimit;
    std::optional<QByteArray> result;
    try {
        HttpResponse response = co_await m_http->send(std::move(request), fetch);
        if (response.status == 200 && !response.body.isEmpty()) {
            result = std::move(response.body);
        }
    } catch (const std::exception& error) {
        qCDebug(vtPlatform).noquote() << "MPRIS artwork fetch failed:" << error.what();
        result.reset();
    }
    QObject::disconnect(forward);
    co_return result;
}

} // namespace vt

#include "MprisNowPlayingSession.moc"
