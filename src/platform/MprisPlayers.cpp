#include "MprisPlayers.h"

#include "MprisMetadata.h"
#include "PlayerIdentity.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace vt {

using MprisBus::callTimeoutMs;
using MprisBus::namePrefix;
using MprisBus::objectPath;
using MprisBus::playerInterface;
using MprisBus::propertiesInterface;
using MprisBus::rootInterface;

namespace {

const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
// A signal of our own, sent to ourselves.
const QString probePath = QStringLiteral("/app/versetide/NowPlaying");
const QString probeInterface = QStringLiteral("app.versetide.NowPlaying");
const QString probeMember = QStringLiteral("Listening");

} // namespace

// Receives the bus's signals for the players, on their own thread.
class MprisSignalWatcher final : public QObject {
    Q_OBJECT
public:
    explicit MprisSignalWatcher(MprisPlayers& players) : m_players(players) {}

public slots:
    void nameOwnerChanged(const QString& name, const QString&, const QString& newOwner)
    {
        m_players.ownerChanged(name, newOwner);
    }

    void propertiesChanged(const QString& interface, const QVariantMap&, const QStringList&, const QDBusMessage& message)
    {
        m_players.propertiesChanged(message.service(), interface);
    }

    void listening() { m_players.m_following = true; }

private:
    MprisPlayers& m_players;
};

MprisPlayers::MprisPlayers(QDBusConnection bus)
    : m_bus(std::move(bus))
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
    const bool properties = m_bus.connect(QString(), objectPath, propertiesInterface, QStringLiteral("PropertiesChanged"),
                                          m_watcher.get(),
                                          SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    // The bus's default connections hold signals back until the main event
    // loop first runs: players are followed once a signal of our
    // own has come back.
    if (owners && properties &&
        m_bus.connect(m_bus.baseService(), probePath, probeInterface, probeMember, m_watcher.get(), SLOT(listening()))) {
        m_bus.send(QDBusMessage::createSignal(probePath, probeInterface, probeMember));
    }
}

MprisPlayers::~MprisPlayers()
{
    if (m_bus.isConnected()) {
        m_bus.disconnect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"), m_watcher.get(),
                         SLOT(nameOwnerChanged(QString, QString, QString)));
        m_bus.disconnect(QString(), objectPath, propertiesInterface, QStringLiteral("PropertiesChanged"),
                         m_watcher.get(), SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
        m_bus.disconnect(m_bus.baseService(), probePath, probeInterface, probeMember, m_watcher.get(),
                         SLOT(listening()));
    }
    m_watcherThread.quit();
    m_watcherThread.wait();
    m_watcher.reset();
}

bool MprisPlayers::follows() const
{
    return m_following.load();
}

QStringList MprisPlayers::names() const
{
    QMutexLocker lock(&m_mutex);
    return m_names;
}

void MprisPlayers::ownerChanged(const QString& name, const QString& newOwner)
{
    if (name.startsWith(u':')) {
        if (newOwner.isEmpty()) {
            QMutexLocker lock(&m_mutex);
            m_changes.remove(name); // the connection is gone
        }
        return;
    }
    if (!name.startsWith(namePrefix)) {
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

void MprisPlayers::propertiesChanged(const QString& sender, const QString& interface)
{
    if (sender.isEmpty() || interface != playerInterface) {
        return;
    }
    QMutexLocker lock(&m_mutex);
    ++m_changes[sender];
}

void MprisPlayers::settle()
{
    // The bus hands signals to the watcher's thread in the order they came,
    // before the answers that followed them; once this empty call has run
    // there, so has every signal before it.
    QMetaObject::invokeMethod(m_watcher.get(), [] {}, Qt::BlockingQueuedConnection);
}

void MprisPlayers::discover()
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
        if (name.startsWith(namePrefix) && name.size() > namePrefix.size()) {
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

std::optional<QVariantMap> MprisPlayers::getAll(const QString& name, const QString& interface,
                                                          QString* sender) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(name, objectPath, propertiesInterface, QStringLiteral("GetAll"));
    call << interface;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    if (sender) {
        *sender = reply.service();
    }
    return MprisMetadata::asMap(reply.arguments().constFirst());
}

NowPlayingPlayer MprisPlayers::identity(const QString& name)
{
    {
        QMutexLocker lock(&m_mutex);
        if (const auto found = m_players.constFind(name); found != m_players.constEnd() && found->identity) {
            return *found->identity;
        }
    }
    NowPlayingPlayer player;
    if (const auto root = getAll(name, rootInterface)) {
        player.displayName = MprisMetadata::asText(root->value(QStringLiteral("Identity")));
        if (player.displayName && player.displayName->isEmpty()) {
            player.displayName.reset();
        }
        player.bundleIdentifier =
            PlayerIdentity::bundleIdentifier(MprisMetadata::asText(root->value(QStringLiteral("DesktopEntry"))).value_or(QString()));
        QMutexLocker lock(&m_mutex);
        if (m_names.contains(name)) {
            m_players[name].identity = player;
        }
    }
    return player;
}

std::optional<QVariantMap> MprisPlayers::playerProperties(const QString& name, bool fresh)
{
    if (fresh || !m_following) {
        return getAll(name, playerInterface);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(name, objectPath, propertiesInterface, QStringLiteral("Get"));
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

std::optional<MprisPlayer> MprisPlayers::choose(bool fresh)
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
    std::optional<MprisPlayer> firstPlaying;
    std::optional<MprisPlayer> firstPaused;
    for (const QString& name : std::as_const(names)) {
        auto properties = playerProperties(name, fresh);
        if (!properties || !MprisMetadata::hasTitle(*properties)) {
            continue;
        }
        const QString status = MprisMetadata::status(*properties);
        if (status == QLatin1StringView("Playing")) {
            firstPlaying = MprisPlayer{name, std::move(*properties), {}};
            break;
        }
        if (status == QLatin1StringView("Paused") && !firstPaused) {
            firstPaused = MprisPlayer{name, std::move(*properties), {}};
        }
    }
    std::optional<MprisPlayer> chosen = firstPlaying ? std::move(firstPlaying) : std::move(firstPaused);
    if (chosen) {
        chosen->identity = identity(chosen->name);
        QMutexLocker lock(&m_mutex);
        m_previous = chosen->name;
    }
    return chosen;
}

std::vector<NowPlayingPlayer> MprisPlayers::players()
{
    discover();
    std::vector<NowPlayingPlayer> result;
    for (const QString& name : names()) {
        result.push_back(identity(name));
    }
    return result;
}

} // namespace vt

#include "MprisPlayers.moc"
