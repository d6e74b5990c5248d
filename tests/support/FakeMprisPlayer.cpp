/*
 * Provides two MPRIS peers for tests: one scripted in process and one that runs a real mpv. The
 * scripted player keeps its properties in two maps, which the test changes through setters and bus
 * callers change through handleMessage(), running on m_thread; m_mutex guards the maps, the call
 * log and the failing flag. Changes go out through signalChange(). The mpv peer generates a tone,
 * starts the player on it and polls the bus until the track is playing.
 */
#include "FakeMprisPlayer.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

#include "EventLoop.h"

namespace vt::test {

namespace {

const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

// A separate QObject so that it can live on m_thread: QtDBus delivers calls in the thread of the
// registered object, while the owner stays with the test.
class FakeMprisPlayer::Endpoint : public QDBusVirtualObject {
public:
    explicit Endpoint(FakeMprisPlayer& owner) : m_owner(owner) {}

    // Names the interfaces without their members, so callers can't discover methods or properties
    // by introspection.
    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.mpris.MediaPlayer2\"/>"
                              "<interface name=\"org.mpris.MediaPlayer2.Player\"/>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        return m_owner.handleMessage(message, connection);
    }

private:
    FakeMprisPlayer& m_owner;
};

// The random connection name makes connectToBus() open a new connection for each player, so
// several can coexist in one process.
FakeMprisPlayer::FakeMprisPlayer(const QString& name, const QString& identity, const QString& desktopEntry)
    : m_name(name),
      m_connectionName(QStringLiteral("fake-mpris-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
{
    m_root = {
        {QStringLiteral("Identity"), identity},  {QStringLiteral("DesktopEntry"), desktopEntry},
        {QStringLiteral("CanQuit"), false},      {QStringLiteral("CanRaise"), false},
        {QStringLiteral("HasTrackList"), false},
    };
    // MPRIS counts time in microseconds, as 64-bit integers: 12'000'000 is 12 seconds into a track
    // of 200 seconds. The track id is an object path, not a plain string, so it has the right type
    // on the wire.
    m_player = {
        {QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")},
        {QStringLiteral("Rate"), 1.0},
        {QStringLiteral("Position"), qlonglong(12'000'000)},
        {QStringLiteral("CanControl"), true},
        {QStringLiteral("CanPlay"), true},
        {QStringLiteral("CanPause"), true},
        {QStringLiteral("CanGoNext"), true},
        {QStringLiteral("CanGoPrevious"), true},
        {QStringLiteral("CanSeek"), true},
        {QStringLiteral("Metadata"),
         QVariantMap{
             {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/track/1")))},
             {QStringLiteral("xesam:title"), QStringLiteral("Fake Song")},
             {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Fake Artist")}},
             {QStringLiteral("xesam:album"), QStringLiteral("Fake Album")},
             {QStringLiteral("mpris:length"), qlonglong(200'000'000)},
         }},
    };
    m_endpoint = std::make_unique<Endpoint>(*this);
    m_thread.start();
    // Done before registration, so that even the first call is handled on m_thread. The property
    // maps are already filled by then.
    m_endpoint->moveToThread(&m_thread);
    if (m_bus.isConnected()) {
        // The object comes before the name, so a client that notices the name finds something to
        // talk to. If the object can't be registered, the name isn't requested and isRegistered()
        // stays false.
        m_registered = m_bus.registerVirtualObject(QStringLiteral("/org/mpris/MediaPlayer2"), m_endpoint.get())
            && m_bus.registerService(busName());
    }
}

FakeMprisPlayer::~FakeMprisPlayer()
{
    if (m_bus.isConnected()) {
        m_bus.unregisterService(busName());
        m_bus.unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
    // Waiting for the thread ensures that no handler is still using the maps or the mutex when the
    // members are destroyed.
    m_thread.quit();
    m_thread.wait();
}

QString FakeMprisPlayer::busName() const
{
    return QStringLiteral("org.mpris.MediaPlayer2.") + m_name;
}

void FakeMprisPlayer::setRootProperty(const QString& key, const QVariant& value)
{
    {
        // The lock covers only the map change. passedOn() can block for up to 5 seconds, and
        // holding the mutex that long would stall the thread that answers callers.
        QMutexLocker lock(&m_mutex);
        m_root.insert(key, value);
    }
    signalChange(rootInterface, key, value);
    passedOn();
}

// A new Position is stored like any other value, but readers learn of it only by asking.
void FakeMprisPlayer::setProperty(const QString& key, const QVariant& value)
{
    {
        QMutexLocker lock(&m_mutex);
        m_player.insert(key, value);
    }
    signalChange(playerInterface, key, value);
    passedOn();
}

void FakeMprisPlayer::removeProperty(const QString& key)
{
    {
        QMutexLocker lock(&m_mutex);
        m_player.remove(key);
    }
    // With no value, the key is announced as invalidated rather than changed.
    signalChange(playerInterface, key, std::nullopt);
    passedOn();
}

void FakeMprisPlayer::passedOn()
{
    if (!m_bus.isConnected()) {
        return;
    }
    // The ping has to use m_bus: the bus handles one connection's messages in order, so its reply
    // proves that the earlier signal was processed. The wait ends after 5 seconds at most, and the
    // result is ignored.
    const QDBusMessage ping =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    m_bus.call(ping, QDBus::Block, 5000);
}

// Must not take m_mutex: handleMessage() calls this with the lock held, the setters without it.
void FakeMprisPlayer::signalChange(const QString& interface, const QString& key, const std::optional<QVariant>& value)
{
    if (key == QLatin1StringView("Position") || !m_bus.isConnected()) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/mpris/MediaPlayer2"), propertiesInterface,
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments are interface, changed values and invalidated names. Setting Rate to 2.0 sends
    // {Rate: 2.0} and an empty list; removing it sends an empty map and [Rate].
    signal << interface << (value ? QVariantMap{{key, *value}} : QVariantMap())
           << (value ? QStringList() : QStringList{key});
    m_bus.send(signal);
}

// Reads the Player map only, including changes made by bus callers. An absent key gives an invalid
// QVariant.
QVariant FakeMprisPlayer::property(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_player.value(key);
}

// Replaces the whole map, so fields left out of the new metadata are gone.
void FakeMprisPlayer::setMetadata(const QVariantMap& metadata)
{
    setProperty(QStringLiteral("Metadata"), metadata);
}

// Also refuses Set on both interfaces. Get, GetAll and Raise keep working, and refused calls are
// still recorded.
void FakeMprisPlayer::setFailing(bool failing)
{
    QMutexLocker lock(&m_mutex);
    m_failing = failing;
}

QList<FakeMprisPlayer::Call> FakeMprisPlayer::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

// Matches the member name on any interface, so "Get" counts property reads too.
int FakeMprisPlayer::callCount(const QString& member) const
{
    QMutexLocker lock(&m_mutex);
    int count = 0;
    for (const Call& call : m_calls) {
        count += call.member == member ? 1 : 0;
    }
    return count;
}

// Runs on m_thread and holds the lock for the whole message, so a read and the change based on it,
// as in PlayPause, can't interleave with a setter. Returning true means an answer was sent, even
// an error; false leaves QtDBus to send its own error.
bool FakeMprisPlayer::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    QMutexLocker lock(&m_mutex);
    const QString interface = message.interface();
    const QString member = message.member();
    const QVariantList arguments = message.arguments();
    // Logged before dispatch, so refused and unknown calls count as well.
    m_calls.append({interface, member, arguments});

    auto reply = [&](const QVariantList& values = {}) {
        QDBusMessage answer = message.createReply(values);
        connection.send(answer);
        return true;
    };
    auto fail = [&] {
        connection.send(message.createErrorReply(QStringLiteral("org.mpris.MediaPlayer2.Error.Refused"),
                                                 QStringLiteral("refused")));
        return true;
    };

    if (interface == propertiesInterface) {
        const QString target = arguments.value(0).toString();
        // Any other interface name gives null and is refused.
        QVariantMap* properties = target == rootInterface ? &m_root : target == playerInterface ? &m_player : nullptr;
        if (!properties) {
            return fail();
        }
        if (member == QLatin1StringView("GetAll")) {
            return reply({QVariant::fromValue(*properties)});
        }
        if (member == QLatin1StringView("Get")) {
            const QString key = arguments.value(1).toString();
            if (!properties->contains(key)) {
                return fail();
            }
            // Get returns a variant on the wire, so the value is wrapped here; a QVariantMap, as
            // in GetAll, already marshals its values as variants.
            return reply({QVariant::fromValue(QDBusVariant(properties->value(key)))});
        }
        if (member == QLatin1StringView("Set")) {
            if (m_failing) {
                return fail();
            }
            const QString key = arguments.value(1).toString();
            // The new value arrives wrapped in a variant. Without unwrapping, the map would hold a
            // QDBusVariant and toString() on it would no longer give the text.
            const QVariant value = arguments.value(2).value<QDBusVariant>().variant();
            properties->insert(key, value);
            // Sent before the reply on the same connection, so the caller's bus connection
            // receives the change first.
            signalChange(target, key, value);
            return reply();
        }
        return fail();
    }
    if (interface == playerInterface) {
        if (m_failing) {
            return fail();
        }
        if (member == QLatin1StringView("PlayPause")) {
            // Only "Playing" turns into "Paused"; any other status, or none, becomes "Playing".
            const bool playing =
                m_player.value(QStringLiteral("PlaybackStatus")).toString() == QLatin1StringView("Playing");
            const QString status = playing ? QStringLiteral("Paused") : QStringLiteral("Playing");
            m_player.insert(QStringLiteral("PlaybackStatus"), status);
            signalChange(playerInterface, QStringLiteral("PlaybackStatus"), status);
            return reply();
        }
        if (member == QLatin1StringView("SetPosition")) {
            // Argument 0 is the track id, which isn't compared; argument 1 is stored as given,
            // without limiting it to the track length.
            m_player.insert(QStringLiteral("Position"), arguments.value(1).toLongLong());
            return reply();
        }
        // Acknowledged without changing any property: PlaybackStatus stays "Playing" after Pause.
        // Tests check these through calls() or callCount().
        if (member == QLatin1StringView("Next") || member == QLatin1StringView("Previous")
            || member == QLatin1StringView("Play") || member == QLatin1StringView("Pause")
            || member == QLatin1StringView("Stop")) {
            return reply();
        }
        return fail();
    }
    if (interface == rootInterface && member == QLatin1StringView("Raise")) {
        return reply();
    }
    return false;
}

namespace {

// Returns the first candidate that exists, or an empty string when none does.
QString mprisPlugin()
{
    for (const char* candidate :
         {"/usr/lib/mpv-mpris/mpris.so", "/usr/lib/x86_64-linux-gnu/mpv-mpris/mpris.so", "/etc/mpv/scripts/mpris.so"}) {
        if (QFile::exists(QString::fromLatin1(candidate))) {
            return QString::fromLatin1(candidate);
        }
    }
    return {};
}

} // namespace

MpvPeer::MpvPeer(const QString& title, const QString& artist, int seconds)
    : m_title(title), m_artist(artist), m_seconds(seconds)
{
}

// mpv is stopped before the members go, so the temporary directory is removed after its reader has
// exited.
MpvPeer::~MpvPeer()
{
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

// Checks in a fixed order and reports only the first thing lacking.
QString MpvPeer::unavailableReason()
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        return QStringLiteral("no session bus");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty()) {
        return QStringLiteral("mpv is not installed");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) {
        return QStringLiteral("sox is not installed");
    }
    if (mprisPlugin().isEmpty()) {
        return QStringLiteral("mpv-mpris is not installed");
    }
    return {};
}

bool MpvPeer::start(int timeoutMs)
{
    const QString tone = m_dir.filePath(QStringLiteral("tone.ogg"));
    QProcess sox;
    // Writes a mono 440 Hz sine with no input file. The comment options stand before the output
    // name because sox applies format options to the file that follows them; the title and artist
    // become the tags mpv reads back.
    sox.start(QStringLiteral("sox"),
              {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
               QStringLiteral("1"), QStringLiteral("--comment"), QStringLiteral("TITLE=") + m_title,
               QStringLiteral("--add-comment"), QStringLiteral("ARTIST=") + m_artist, tone, QStringLiteral("synth"),
               QString::number(m_seconds), QStringLiteral("sine"), QStringLiteral("440")});
    // Also false when sox couldn't be started at all.
    if (!sox.waitForFinished(15000) || sox.exitCode() != 0) {
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    const QStringList video = m_windowed ? QStringList{QStringLiteral("--force-window=yes"), QStringLiteral("--vo=x11")}
                                         : QStringList{QStringLiteral("--no-video")};
    // --no-config keeps the user's settings out, and --ao=null needs no sound device.
    // --keep-open=yes stops mpv from exiting at the end of the tone, so the player stays on the
    // bus after m_seconds.
    m_process->start(QStringLiteral("mpv"),
                     QStringList{QStringLiteral("--no-config")} + video
                         + QStringList{QStringLiteral("--ao=null"), QStringLiteral("--really-quiet"),
                                       QStringLiteral("--keep-open=yes"), QStringLiteral("--script=") + mprisPlugin(),
                                       tone});
    if (!m_process->waitForStarted(5000)) {
        return false;
    }
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // The properties are read only once the name is registered, since && stops at the first false.
    // timeoutMs applies to this wait alone; sox and the launch of mpv have their own limits of 15
    // and 5 seconds. After a timeout mpv keeps running until the destructor.
    return pumpUntil(
        [&] {
            return bus->isServiceRegistered(QStringLiteral("org.mpris.MediaPlayer2.mpv")).value()
                && playerProperty(QStringLiteral("PlaybackStatus")).toString() == QLatin1StringView("Playing") &&
                // Until the file is open mpv names the track after it.
                qdbus_cast<QVariantMap>(playerProperty(QStringLiteral("Metadata")).value<QDBusArgument>())
                    .value(QStringLiteral("xesam:title"))
                    .toString()
                == m_title;
        },
        timeoutMs);
}

// 0 before start(), and also once mpv is no longer running.
qint64 MpvPeer::processId() const
{
    return m_process ? m_process->processId() : 0;
}

// Blocks for up to 2 seconds. An absent player, a refused call and a timeout all give an invalid
// QVariant, which lets start() poll with it. Maps such as Metadata come back as a QDBusArgument
// that the caller has to convert.
QVariant MpvPeer::playerProperty(const QString& key) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.mpv"),
                                                       QStringLiteral("/org/mpris/MediaPlayer2"), propertiesInterface,
                                                       QStringLiteral("Get"));
    call << playerInterface << key;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

} // namespace vt::test
