/*
 * Opens a player's application from its desktop entry, bringing a running copy forward where it
 * can and launching one only when none is found. open() checks the entry, and openEntry() then
 * awaits bringForward(), which asks the MPRIS players on the bus one after another to find the
 * match and raise it. A match that cannot be raised goes on to activateWindow(), which tries its
 * X11 window. The bus calls are awaited, so the calling thread is not blocked.
 */
#include "PlayerApplicationOpener.h"

#include "X11WindowStates.h"

#include <QCoroDBusPendingCall>
#include <QCoroFuture>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>

namespace vt {

namespace {

const QString mprisPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString mprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");

// The player name of a bus name: "org.mpris.MediaPlayer2.vlc.instance42" is "vlc".
QString playerName(const QString& busName)
{
    return busName.mid(mprisPrefix.size()).section(QLatin1Char('.'), 0, 0);
}

} // namespace

PlayerApplicationOpener& PlayerApplicationOpener::system()
{
    static DesktopPlayerApplicationOpener opener;
    return opener;
}

DesktopPlayerApplicationOpener::DesktopPlayerApplicationOpener(QDBusConnection bus, QString launcher)
    : m_bus(std::move(bus)), m_launcher(std::move(launcher))
{
}

// Gives the canonical path of an entry that lies in one of the system's application folders, else
// an empty string. Both sides are made canonical, so a link or ".." is judged by where it really
// leads.
QString DesktopPlayerApplicationOpener::installedEntryPath(const QUrl& desktopEntry)
{
    if (!desktopEntry.isLocalFile()) {
        return {};
    }
    const QFileInfo entry(desktopEntry.toLocalFile());
    if (entry.suffix() != QLatin1String("desktop") || !entry.isFile()) {
        return {};
    }
    const QString canonical = entry.canonicalFilePath();
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        // A folder that does not exist has an empty canonical path, and "/" alone would match
        // every absolute path. The added slash keeps ".../applications-old/x.desktop" from
        // matching ".../applications".
        if (!root.isEmpty() && canonical.startsWith(root + QLatin1Char('/'))) {
            return canonical;
        }
    }
    return {};
}

// Returns without waiting for the outcome, and does nothing when the path is refused.
void DesktopPlayerApplicationOpener::open(const QUrl& desktopEntry)
{
    const QString path = installedEntryPath(desktopEntry);
    if (!path.isEmpty()) {
        openEntry(this, path);
    }
}

// The path is taken by value so that it outlives the caller's copy while the coroutine is
// suspended. completeBaseName() strips only the last suffix: "org.example.Player.desktop" gives
// "org.example.Player".
QCoro::Task<void> DesktopPlayerApplicationOpener::openEntry(DesktopPlayerApplicationOpener* self, QString path)
{
    // The opener lives as long as the application.
    const QString name = QFileInfo(path).completeBaseName();
    // A second copy of a running player would start empty.
    if (co_await self->bringForward(name) == Forward::notRunning) {
        // Forward::running launches nothing either, even though no window came forward.
        QProcess::startDetached(self->m_launcher, {QStringLiteral("launch"), path});
    }
}

// Failing to reach the bus or list its names counts as not running, so the application is
// launched.
QCoro::Task<DesktopPlayerApplicationOpener::Forward> DesktopPlayerApplicationOpener::bringForward(QString entryName)
{
    if (!m_bus.isConnected() || entryName.isEmpty()) {
        co_return Forward::notRunning;
    }
    const QDBusMessage list =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    QDBusPendingCall listCall = m_bus.asyncCall(list, callTimeoutMs);
    const QDBusMessage names = co_await listCall;
    if (names.type() != QDBusMessage::ReplyMessage || names.arguments().isEmpty()) {
        co_return Forward::notRunning;
    }
    const QStringList busNames = names.arguments().constFirst().toStringList();
    QString unraisable;
    for (const QString& busName : busNames) {
        if (!busName.startsWith(mprisPrefix)) {
            continue;
        }
        QDBusMessage get = QDBusMessage::createMethodCall(
            busName, mprisPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        get << rootInterface;
        QDBusPendingCall getCall = m_bus.asyncCall(get, callTimeoutMs);
        const QDBusMessage reply = co_await getCall;
        // A player that does not answer is passed over and the search goes on.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            continue;
        }
        const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
        const QString entry = properties.value(QStringLiteral("DesktopEntry")).toString();
        // The bus name decides only when the player gives no DesktopEntry.
        // "org.mpris.MediaPlayer2.vlc.instance42" without one matches "vlc", but with a different
        // entry it does not.
        const bool matches = entry == entryName || (entry.isEmpty() && playerName(busName) == entryName);
        if (!matches) {
            continue;
        }
        // The first match that cannot be raised is remembered, while the search goes on for
        // another that can.
        if (!properties.value(QStringLiteral("CanRaise")).toBool()) {
            if (unraisable.isEmpty()) {
                unraisable = busName;
            }
            continue;
        }
        const QDBusMessage raise =
            QDBusMessage::createMethodCall(busName, mprisPath, rootInterface, QStringLiteral("Raise"));
        QDBusPendingCall raiseCall = m_bus.asyncCall(raise, callTimeoutMs);
        const QDBusMessage raised = co_await raiseCall;
        if (raised.type() == QDBusMessage::ReplyMessage) {
            co_return Forward::raised;
        }
        // A player that offered Raise but failed it takes the place of any remembered one and ends
        // the search.
        unraisable = busName;
        break;
    }
    if (unraisable.isEmpty()) {
        co_return Forward::notRunning;
    }
    co_return co_await activateWindow(unraisable);
}

// The bus gives the process behind the name, whose window is then activated. Without a process id
// the player still counts as running, so no second copy is started.
QCoro::Task<DesktopPlayerApplicationOpener::Forward> DesktopPlayerApplicationOpener::activateWindow(QString busName)
{
    QDBusMessage owner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    owner << busName;
    QDBusPendingCall ownerCall = m_bus.asyncCall(owner, callTimeoutMs);
    const QDBusMessage reply = co_await ownerCall;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        co_return Forward::running;
    }
    const qint64 pid = reply.arguments().constFirst().toLongLong();
    // The X11 work runs on the executor, off the awaiting thread, and captures the process id by
    // value.
    const bool activated = co_await m_executor.run([pid] { return X11WindowStates::activateWindowOf(pid); });
    co_return activated ? Forward::windowActivated : Forward::running;
}

} // namespace vt
