#include "PlayerApplicationOpener.h"

#include <QCoroDBusPendingCall>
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
        if (!root.isEmpty() && canonical.startsWith(root + QLatin1Char('/'))) {
            return canonical;
        }
    }
    return {};
}

void DesktopPlayerApplicationOpener::open(const QUrl& desktopEntry)
{
    const QString path = installedEntryPath(desktopEntry);
    if (!path.isEmpty()) {
        openEntry(this, path);
    }
}

QCoro::Task<void> DesktopPlayerApplicationOpener::openEntry(DesktopPlayerApplicationOpener* self, QString path)
{
    // The opener lives as long as the application.
    const QString name = QFileInfo(path).completeBaseName();
    const bool raised = co_await self->raise(name);
    if (!raised) {
        QProcess::startDetached(self->m_launcher, {QStringLiteral("launch"), path});
    }
}

QCoro::Task<bool> DesktopPlayerApplicationOpener::raise(QString entryName)
{
    if (!m_bus.isConnected() || entryName.isEmpty()) {
        co_return false;
    }
    const QDBusMessage list = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    QDBusPendingCall listCall = m_bus.asyncCall(list, callTimeoutMs);
    const QDBusMessage names = co_await listCall;
    if (names.type() != QDBusMessage::ReplyMessage || names.arguments().isEmpty()) {
        co_return false;
    }
    const QStringList busNames = names.arguments().constFirst().toStringList();
    for (const QString& busName : busNames) {
        if (!busName.startsWith(mprisPrefix)) {
            continue;
        }
        QDBusMessage get = QDBusMessage::createMethodCall(busName, mprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("GetAll"));
        get << rootInterface;
        QDBusPendingCall getCall = m_bus.asyncCall(get, callTimeoutMs);
        const QDBusMessage reply = co_await getCall;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            continue;
        }
        const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
        const QString entry = properties.value(QStringLiteral("DesktopEntry")).toString();
        const bool matches = entry == entryName || (entry.isEmpty() && playerName(busName) == entryName);
        if (!matches || !properties.value(QStringLiteral("CanRaise")).toBool()) {
            continue;
        }
        const QDBusMessage raise = QDBusMessage::createMethodCall(busName, mprisPath, rootInterface, QStringLiteral("Raise"));
        QDBusPendingCall raiseCall = m_bus.asyncCall(raise, callTimeoutMs);
        const QDBusMessage raised = co_await raiseCall;
        co_return raised.type() == QDBusMessage::ReplyMessage;
    }
    co_return false;
}

} // namespace vt
