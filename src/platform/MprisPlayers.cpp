/*
 * Keeps the list of MPRIS players on a D-Bus connection and picks the one now playing. Signals
 * arrive on the watcher's thread and update the lists and hashes under m_mutex, while choose() and
 * players() run on the caller's thread and block on the bus. settle() joins the two: it lets the
 * watcher catch up before its results are read. Starts of playback are numbered from m_starts, so
 * players are ordered by count and not by clock time. Calls on the bus and settle() are made
 * without m_mutex held, because the watcher's slots need it to finish.
 */
#include "MprisPlayers.h"

#include "MprisMetadata.h"
#include "PlayerChoiceRule.h"
#include "PlayerIdentity.h"

#include <QDBusMessage>
#include <QDBusVariant>

#include <algorithm>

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
const QString playbackStatus = QStringLiteral("PlaybackStatus");
const QString playing = QStringLiteral("Playing");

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

    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated,
                           const QDBusMessage& message)
    {
        // For a signal, service() is the sender's unique connection name, such as ":1.42", and not
        // its MPRIS name. The hashes of changes, statuses and starts are keyed by it.
        m_players.propertiesChanged(message.service(), interface, changed, invalidated);
    }

    void listening() { m_players.m_following = true; }

private:
    MprisPlayers& m_players;
};

// Without a connection the object still works but stays empty: m_following remains false and
// discover() finds no names.
MprisPlayers::MprisPlayers(QDBusConnection bus)
    : m_bus(std::move(bus)), m_watcher(std::make_unique<MprisSignalWatcher>(*this))
{
    m_watcherThread.setObjectName(QStringLiteral("MPRIS signals"));
    m_watcherThread.start();
    // Moved before the first connect, so the slots run on the watcher's thread from the first
    // signal on. settle() relies on that.
    m_watcher->moveToThread(&m_watcherThread);
    if (!m_bus.isConnected()) {
        return;
    }
    const bool owners = m_bus.connect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"),
                                      m_watcher.get(), SLOT(nameOwnerChanged(QString, QString, QString)));
    // The empty service matches any sender, as the players are not known in advance. The slot gets
    // the message too, to tell them apart.
    const bool properties =
        m_bus.connect(QString(), objectPath, propertiesInterface, QStringLiteral("PropertiesChanged"), m_watcher.get(),
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    // The bus's default connections hold signals back until the main event
    // loop first runs: players are followed once a signal of our
    // own has come back.
    if (owners && properties
        && m_bus.connect(m_bus.baseService(), probePath, probeInterface, probeMember, m_watcher.get(),
                         SLOT(listening()))) {
        // Sent only when all three connects succeeded. If one fails, m_following stays false and
        // players are read in full at each look.
        m_bus.send(QDBusMessage::createSignal(probePath, probeInterface, probeMember));
    }
}

// The order matters: the signals are cut off first, then the thread is stopped, then the watcher
// is deleted. The slots use this object's members, so none may still run once those go.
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
    // Deleting a QObject from another thread is allowed only once its own thread has finished,
    // hence after wait().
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

// Gets two kinds of names. A unique one such as ":1.42" matters only when it goes, to drop what
// was kept for that connection. An MPRIS name with a new owner means a player came or changed
// hands, and with an empty owner that it left.
void MprisPlayers::ownerChanged(const QString& name, const QString& newOwner)
{
    if (name.startsWith(u':')) {
        if (newOwner.isEmpty()) {
            // The connection is gone.
            QMutexLocker lock(&m_mutex);
            m_changes.remove(name);
            m_statuses.remove(name);
            m_startedAt.remove(name);
        }
        return;
    }
    if (!name.startsWith(namePrefix)) {
        return;
    }
    QMutexLocker lock(&m_mutex);
    // Dropped on a change of owner too: the new connection may be another program, with other
    // properties and another identity.
    m_players.remove(name);
    if (!newOwner.isEmpty()) {
        // A player that comes playing has started after whatever was followed.
        m_startedAt.insert(newOwner, ++m_starts);
    }
    if (!m_discovered) {
        return;
    }
    // Removed before it is appended, so a name that only changed owner is not listed twice.
    m_names.removeAll(name);
    if (!newOwner.isEmpty()) {
        m_names.append(name);
        m_names.sort();
    }
}

void MprisPlayers::propertiesChanged(const QString& sender, const QString& interface, const QVariantMap& changed,
                                     const QStringList& invalidated)
{
    if (sender.isEmpty() || interface != playerInterface) {
        return;
    }
    QMutexLocker lock(&m_mutex);
    // Counts every signal of the Player interface, whatever property it names. playerProperties()
    // compares the count with readAt to see whether its kept copy still holds.
    ++m_changes[sender];
    if (const auto status = changed.constFind(playbackStatus); status != changed.constEnd()) {
        statusChanged(sender, status->toString());
    } else if (invalidated.contains(playbackStatus)) {
        // The player says the status changed but not to what, so it is forgotten and the next full
        // read fills it in.
        m_statuses.remove(sender);
    }
}

// Only the turn to Playing gets a number. With m_starts at 4, "Paused" then "Playing" gives the
// connection start 5, and a repeated "Playing" leaves it at 5.
void MprisPlayers::statusChanged(const QString& owner, const QString& status)
{
    // A status never seen before counts as a change: players signal changes.
    const bool wasPlaying = m_statuses.value(owner) == playing;
    m_statuses.insert(owner, status);
    if (status == playing && !wasPlaying) {
        m_startedAt.insert(owner, ++m_starts);
    }
}

// Takes a status from a read without letting it override what signals told. A player first found
// playing is only noted, with no start numbered, since nothing shows when it began.
void MprisPlayers::statusRead(const QString& owner, const QString& status)
{
    if (!owner.startsWith(u':')) {
        return;
    }
    if (m_following) {
        // Signals tell every change; a read only says where a player stands
        // that has not signalled yet, after what it signalled before answering.
        {
            QMutexLocker lock(&m_mutex);
            // A known status makes the wait in settle() needless.
            if (m_statuses.contains(owner)) {
                return;
            }
        }
        settle();
        QMutexLocker lock(&m_mutex);
        // Checked again because settle() may have let in a signal that set the status, and the
        // signal's word goes before the read's.
        if (!m_statuses.contains(owner)) {
            m_statuses.insert(owner, status);
        }
        return;
    }
    // Until signals come through, a start shows only from one read to the
    // next.
    QMutexLocker lock(&m_mutex);
    // A first read that finds "Playing" is only noted. "Paused" in one read and "Playing" in the
    // next goes through statusChanged() and counts as a start.
    if (m_statuses.contains(owner)) {
        statusChanged(owner, status);
    } else {
        m_statuses.insert(owner, status);
    }
}

// The comparison is strict: for moment 5, a start numbered 5 does not count and one numbered 6
// does.
bool MprisPlayers::startedAfter(quint64 moment) const
{
    QMutexLocker lock(&m_mutex);
    return std::any_of(m_startedAt.cbegin(), m_startedAt.cend(), [moment](quint64 at) { return at > moment; });
}

// Must not be called with m_mutex held, as a slot waiting for the mutex would keep the empty call
// from running. Nor may it be called on the watcher's thread, where a blocking queued call waits
// for itself.
void MprisPlayers::settle()
{
    // The bus hands signals to the watcher's thread in the order they came,
    // before the answers that followed them; once this empty call has run
    // there, so has every signal before it.
    QMetaObject::invokeMethod(
        m_watcher.get(), [] {}, Qt::BlockingQueuedConnection);
}

// Asks for the names once. A failed or empty answer leaves m_discovered false, so the next call
// tries again.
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
    const QDBusMessage call =
        QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("ListNames"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return;
    }
    QStringList names;
    for (const QString& name : reply.arguments().constFirst().toStringList()) {
        // The size check leaves out a name that is the bare prefix with nothing after it.
        if (name.startsWith(namePrefix) && name.size() > namePrefix.size()) {
            names.append(name);
        }
    }
    names.sort();
    QMutexLocker lock(&m_mutex);
    // Another thread may have filled the list meanwhile, and signals may have amended it since, so
    // a later answer is dropped.
    if (!m_discovered) {
        m_names = names;
        m_discovered = true;
    }
}

// Gives nothing on an error, a timeout or an empty reply, and then leaves `sender` untouched. On
// success `sender` is the connection that answered, which may differ from the requested name.
std::optional<QVariantMap> MprisPlayers::getAll(const QString& name, const QString& interface, QString* sender) const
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

// Read from the player once and then kept until its name changes owner. A failed read gives a
// player with no fields and is not kept, so the next call asks again.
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
        player.bundleIdentifier = PlayerIdentity::bundleIdentifier(
            MprisMetadata::asText(root->value(QStringLiteral("DesktopEntry"))).value_or(QString()));
        QMutexLocker lock(&m_mutex);
        // The player may have left during the read. Storing it then would leave an entry behind
        // for a name no longer listed.
        if (m_names.contains(name)) {
            m_players[name].identity = player;
        }
    }
    return player;
}

// Reads everything when asked for a fresh look or while signals do not come through. Otherwise it
// asks only for the position and adds it to the kept properties, if no change was signalled since
// they were read.
std::optional<QVariantMap> MprisPlayers::playerProperties(const QString& name, bool fresh, QString* connection)
{
    if (fresh || !m_following) {
        QString sender;
        auto properties = getAll(name, playerInterface, &sender);
        if (properties) {
            statusRead(sender, MprisMetadata::status(*properties));
        }
        if (connection) {
            *connection = sender;
        }
        return properties;
    }
    // This call serves twice: it fetches the value that is not signalled, and its answer marks the
    // point up to which signals must be in before the kept copy is judged.
    QDBusMessage call = QDBusMessage::createMethodCall(name, objectPath, propertiesInterface, QStringLiteral("Get"));
    call << playerInterface << QStringLiteral("Position");
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, callTimeoutMs);
    const QString owner = reply.service();
    if (connection) {
        *connection = owner;
    }
    std::optional<QVariant> position;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        // Properties.Get wraps its value in a variant, which is taken off here.
        position = reply.arguments().constFirst().value<QDBusVariant>().variant();
    } else if (reply.type() != QDBusMessage::ErrorMessage || !owner.startsWith(u':')) {
        // Not the player's own refusal: gone, or not answering.
        return std::nullopt;
    }
    // Has to come after the answer and before m_changes is read. Otherwise a change signalled just
    // before the answer could still be waiting, and the old copy would pass as current.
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
        // An entry may hold only an identity, so the properties are checked too: readAt would be 0
        // there and match a connection that has signalled nothing.
        if (keepable && found != m_players.constEnd() && found->properties && found->owner == owner
            && found->readAt == changes) {
            properties = found->properties;
        }
    }
    if (properties) {
        if (position) {
            properties->insert(QStringLiteral("Position"), *position);
        } else {
            // The player refused to give a position, so the one in the kept copy is out of date
            // and must not be shown.
            properties->remove(QStringLiteral("Position"));
        }
        return properties;
    }
    // A change the player signals after this answer counts past `changes`:
    // the next read reads again.
    QString sender;
    properties = getAll(name, playerInterface, &sender);
    // The name may have passed to another connection between the two calls. `changes` was counted
    // for the first one, so the answer is returned but not kept.
    if (properties && keepable && sender == owner) {
        {
            QMutexLocker lock(&m_mutex);
            if (m_names.contains(name)) {
                PlayerState& state = m_players[name];
                state.owner = owner;
                // With 3 changes counted before the read and a fourth signalled during it, readAt
                // is 3, the next look finds 4 and reads again.
                state.readAt = changes;
                state.properties = properties;
            }
        }
        statusRead(owner, MprisMetadata::status(*properties));
    }
    return properties;
}

std::optional<MprisPlayers::Seen> MprisPlayers::see(const QString& name, bool fresh)
{
    QString owner;
    auto properties = playerProperties(name, fresh, &owner);
    if (!properties || !MprisMetadata::hasTitle(*properties)) {
        return std::nullopt;
    }
    QMutexLocker lock(&m_mutex);
    // The identity is left empty here, as choose() fills it in for the chosen player only. A
    // connection with no numbered start gets 0.
    return Seen{MprisPlayer{name, std::move(*properties), {}}, m_startedAt.value(owner)};
}

// Looks at the followed player first, at the others only if needed, and lets PlayerChoiceRule pick
// among those with a title.
std::optional<MprisPlayer> MprisPlayers::choose(bool fresh)
{
    discover();
    if (m_following) {
        // Players that came or went before the bus answers this are taken in
        // before the names are.
        const QDBusMessage ping = QDBusMessage::createMethodCall(
            busService, busPath, QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        m_bus.call(ping, QDBus::Block, callTimeoutMs);
        settle();
    }
    QStringList names;
    QString followed;
    quint64 since = 0;
    quint64 starts = 0;
    {
        // Copied together under one lock, so the names, the followed player and the counts belong
        // to the same moment while the reads below go on unlocked.
        QMutexLocker lock(&m_mutex);
        names = m_names;
        followed = m_followed;
        since = m_followedSince;
        starts = m_starts;
    }
    auto candidate = [](const Seen& seen) {
        return PlayerChoiceCandidate{MprisMetadata::status(seen.player.properties), seen.startedAt};
    };

    std::vector<Seen> seen;
    std::vector<PlayerChoiceCandidate> candidates;
    std::optional<std::size_t> kept;
    bool readOthers = true;
    // Takes the followed player out of the list so the loop below does not read it twice. False
    // when nothing was followed or the player has left.
    if (names.removeOne(followed)) {
        if (auto player = see(followed, fresh)) {
            const PlayerChoiceCandidate state = candidate(*player);
            if (PlayerChoiceRule::keeps(state)) {
                // Without signals only a read shows a start; with them, the
                // others are read only when one of them started after.
                readOthers = !m_following || startedAfter(PlayerChoiceRule::takeOverAfter(state, since));
                // It is the first candidate, hence index 0. Both vectors grow in step, so the
                // index the rule returns fits either.
                kept = 0;
                candidates.push_back(state);
                seen.push_back(std::move(*player));
            }
        }
    }
    if (readOthers) {
        for (const QString& name : std::as_const(names)) {
            if (auto player = see(name, fresh)) {
                candidates.push_back(candidate(*player));
                seen.push_back(std::move(*player));
            }
        }
    }
    std::optional<Seen> chosen;
    if (const auto index = PlayerChoiceRule::choose(candidates, kept, since)) {
        chosen = std::move(seen[*index]);
    }
    if (!chosen) {
        QMutexLocker lock(&m_mutex);
        m_followed.clear();
        return std::nullopt;
    }
    // Done before locking: identity() takes m_mutex itself and may call the bus.
    chosen->player.identity = identity(chosen->player.name);
    QMutexLocker lock(&m_mutex);
    if (m_followed != chosen->player.name) {
        m_followed = chosen->player.name;
        // Uses the count copied before the reads. If it was 7 and another player started as 8
        // meanwhile, that start still counts as later than this choice. Choosing the same player
        // again leaves the moment alone.
        m_followedSince = starts;
    }
    return std::move(chosen->player);
}

// Gives one entry per name, with empty fields for a player whose identity could not be read.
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
