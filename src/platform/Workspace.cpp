#include "Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <array>

#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

struct KnownApplication {
    const char* bundleIdentifier;
    // MPRIS player name (after "org.mpris.MediaPlayer2.") and process name;
    // null where the application has none on Linux.
    const char* playerName;
    const char* processName;
    // Its desktop entries beside "<identifier>.desktop": the distribution's
    // package and the flatpak.
    std::array<const char*, 2> desktopEntries;
};

constexpr std::array knownApplications{
    KnownApplication{"com.spotify.client", "spotify", "spotify", {"spotify.desktop", "com.spotify.Client.desktop"}},
    KnownApplication{"com.apple.Music", nullptr, nullptr, {nullptr, nullptr}},
};

const QString mprisPrefix = QStringLiteral("org.mpris.MediaPlayer2.");

// Bus names of the MPRIS players, without the prefix and without an
// ".instance<pid>" suffix.
QStringList mprisPlayerNames()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return {};
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    // The bus daemon answers at once; a stalled bus must not hold the caller long.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    QStringList names;
    for (const QString& name : reply.arguments().constFirst().toStringList()) {
        if (!name.startsWith(mprisPrefix)) {
            continue;
        }
        QString player = name.mid(mprisPrefix.size());
        const qsizetype instance = player.indexOf(QStringLiteral(".instance"));
        if (instance > 0) {
            player.truncate(instance);
        }
        names.append(player);
    }
    return names;
}

} // namespace

bool Workspace::isValidBundleIdentifier(QStringView identifier)
{
    if (identifier.isEmpty() || identifier.size() > 255) {
        return false;
    }
    bool componentEmpty = true;
    for (const QChar c : identifier) {
        if (c == u'.') {
            if (componentEmpty) {
                return false;
            }
            componentEmpty = true;
            continue;
        }
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'-';
        if (!allowed) {
            return false;
        }
        componentEmpty = false;
    }
    return !componentEmpty;
}

Workspace& Workspace::system()
{
    static LinuxWorkspace workspace;
    return workspace;
}

LinuxWorkspace::LinuxWorkspace(QString procRoot) : m_procRoot(std::move(procRoot)) {}

namespace {

const KnownApplication* knownApplication(const QString& bundleIdentifier)
{
    for (const auto& application : knownApplications) {
        if (bundleIdentifier == QLatin1StringView(application.bundleIdentifier)) {
            return &application;
        }
    }
    return nullptr;
}

} // namespace

bool LinuxWorkspace::hasMprisPlayer(const QString& bundleIdentifier)
{
    if (!isValidBundleIdentifier(bundleIdentifier)) {
        return false;
    }
    const KnownApplication* known = knownApplication(bundleIdentifier);
    const QString playerName = known ? QString::fromLatin1(known->playerName ? known->playerName : "")
                                     : bundleIdentifier;
    return !playerName.isEmpty() && mprisPlayerNames().contains(playerName);
}

bool LinuxWorkspace::isRunning(const QString& bundleIdentifier) const
{
    if (!isValidBundleIdentifier(bundleIdentifier)) {
        return false;
    }
    if (hasMprisPlayer(bundleIdentifier)) {
        return true;
    }
    const KnownApplication* known = knownApplication(bundleIdentifier);
    if (known && known->processName) {
        const QLatin1StringView processName(known->processName);
        for (const RunningProcess& process : scan(false)) {
            if (process.name == processName) {
                return true;
            }
        }
    }
    return false;
}

std::vector<Workspace::RunningProcess> LinuxWorkspace::runningProcesses() const
{
    return scan(true);
}

std::vector<Workspace::RunningProcess> LinuxWorkspace::scan(bool withExecutables) const
{
    std::vector<RunningProcess> processes;
    const uid_t me = getuid();
    const QDir root(m_procRoot);
    for (const QString& entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid <= 0) {
            continue;
        }
        const QString folder = root.filePath(entry);
        struct stat info {};
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || info.st_uid != me) {
            continue;
        }
        QFile comm(folder + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly)) {
            continue; // the process ended meanwhile
        }
        RunningProcess process;
        process.pid = pid;
        process.name = QString::fromUtf8(comm.read(256)).trimmed();
        if (withExecutables) {
            process.executablePath = QFileInfo(folder + QStringLiteral("/exe")).symLinkTarget();
        }
        processes.push_back(std::move(process));
    }
    return processes;
}

QStringList Workspace::desktopEntryNames(const QString& bundleIdentifier)
{
    if (!isValidBundleIdentifier(bundleIdentifier)) {
        return {};
    }
    QStringList names{bundleIdentifier + QStringLiteral(".desktop")};
    for (const KnownApplication& known : knownApplications) {
        if (bundleIdentifier != QLatin1String(known.bundleIdentifier)) {
            continue;
        }
        for (const char* entry : known.desktopEntries) {
            if (entry) {
                names.append(QLatin1String(entry));
            }
        }
    }
    return names;
}

QStringList Workspace::applicationFolders()
{
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    const QString exports = QStringLiteral("/flatpak/exports/share/applications");
    for (const QString& folder :
         {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + exports,
          QStringLiteral("/var/lib") + exports}) {
        if (!folders.contains(folder)) {
            folders.append(folder);
        }
    }
    return folders;
}

std::optional<QString> Workspace::locateDesktopEntry(const QString& fileName)
{
    const QString suffix = QStringLiteral(".desktop");
    if (!fileName.endsWith(suffix) || !isValidBundleIdentifier(QStringView(fileName).chopped(suffix.size()))) {
        return std::nullopt;
    }
    for (const QString& folder : applicationFolders()) {
        const QFileInfo entry(folder + u'/' + fileName);
        if (entry.isFile()) {
            return entry.absoluteFilePath();
        }
    }
    return std::nullopt;
}

std::optional<QUrl> Workspace::applicationURL(const QString& bundleIdentifier) const
{
    for (const QString& name : desktopEntryNames(bundleIdentifier)) {
        if (const auto path = locateDesktopEntry(name)) {
            return QUrl::fromLocalFile(*path);
        }
    }
    return std::nullopt;
}

} // namespace vt
