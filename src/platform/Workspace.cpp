/*
 * Answers which applications and processes are running and where an application's desktop entry
 * lies. isRunning() asks the session bus for an MPRIS player first and falls back on the process
 * name of a known application. Name lookups go through matching(), which lets discover() refresh
 * the cached names, takes the candidates for the fragment and checks them against the process
 * table again. The caches are shared between threads, so both work under one mutex. Desktop
 * entries are found by trying a list of file names in a list of folders, and identifiers are
 * validated before any lookup.
 */
#include "Workspace.h"

#include "PlayerIdentity.h"
#include "ProcessTable.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <array>

namespace vt {

namespace {

struct KnownApplication {
    // A reference, not a copy: the string it names must outlive the table below.
    const QString& bundleIdentifier;
    // MPRIS player name (after "org.mpris.MediaPlayer2.") and process name;
    // null where the application has none on Linux.
    const char* playerName;
    const char* processName;
    // Its desktop entries beside "<identifier>.desktop": the distribution's
    // package and the flatpak.
    std::array<const char*, 2> desktopEntries;
};

// An entry with null names still has an effect: hasMprisPlayer() then answers false at once, where
// an identifier missing from this table would be looked up on the bus as a player name.
const std::array knownApplications{
    KnownApplication{PlayerIdentity::spotify, "spotify", "spotify", {"spotify.desktop", "com.spotify.Client.desktop"}},
    KnownApplication{PlayerIdentity::music, nullptr, nullptr, {nullptr, nullptr}},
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
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    // The bus daemon answers at once; a stalled bus must not hold the caller long.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    // A timeout or an error reply gives an empty list, the same as a bus without players.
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
        // "spotify.instance42" becomes "spotify". At position 0 the cut would leave an empty name,
        // so such a name stays whole. Two instances of a player give its name twice, which does
        // not matter to a contains() test.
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
    // True at the start and after a dot, which is how empty components are found: ".a" fails at
    // its first character, "a..b" at the second dot and "a." at the final return. As '/' is not
    // allowed either, a valid identifier can be joined to a folder as a plain file name.
    bool componentEmpty = true;
    for (const QChar c : identifier) {
        if (c == u'.') {
            if (componentEmpty) {
                return false;
            }
            componentEmpty = true;
            continue;
        }
        const bool allowed =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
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

// The plain way for any workspace: list everything, executables included, then drop what does not
// match. LinuxWorkspace overrides it with cached names.
std::vector<Workspace::RunningProcess> Workspace::processesNamed(const QString& fragment) const
{
    std::vector<RunningProcess> processes = runningProcesses();
    std::erase_if(processes,
                  [&](const RunningProcess& process) { return !process.name.contains(fragment, Qt::CaseInsensitive); });
    return processes;
}

// m_table is bound to the object m_ownTable has just created, so m_ownTable must stay declared
// before m_table in the class.
LinuxWorkspace::LinuxWorkspace(QString procRoot, Clock& clock)
    : m_ownTable(std::make_unique<LinuxProcessTable>(std::move(procRoot))), m_table(*m_ownTable), m_clock(clock)
{
}

// The table is borrowed: it must outlive this object, and m_ownTable stays null.
LinuxWorkspace::LinuxWorkspace(const ProcessTable& table, Clock& clock) : m_table(table), m_clock(clock)
{
}

// Defined here because the header only forward-declares ProcessTable, and destroying the
// unique_ptr needs the complete type.
LinuxWorkspace::~LinuxWorkspace() = default;

namespace {

const KnownApplication* knownApplication(const QString& bundleIdentifier)
{
    for (const auto& application : knownApplications) {
        if (bundleIdentifier == application.bundleIdentifier) {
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
    // Three cases: a known player goes by its own name, a known application without a player gives
    // an empty string and skips the bus call, and an unknown application goes by its identifier.
    const QString playerName =
        known ? QString::fromLatin1(known->playerName ? known->playerName : "") : bundleIdentifier;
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
        const QString processName = QString::fromLatin1(known->processName);
        // matching() finds fragments and ignores case, so "spotify-helper" would be among the
        // results for "spotify"; the exact comparison below rules it out. The executables are not
        // needed and are not read.
        const auto processes = matching(processName, false);
        return std::any_of(processes.begin(), processes.end(),
                           [&](const RunningProcess& process) { return process.name == processName; });
    }
    return false;
}

std::vector<Workspace::RunningProcess> LinuxWorkspace::runningProcesses() const
{
    // Walks the process table afresh on each call and uses neither the cached names nor the mutex.
    std::vector<RunningProcess> processes;
    for (const qint64 pid : m_table.ids()) {
        if (!m_table.isOwn(pid)) {
            continue;
        }
        std::optional<QString> name = m_table.name(pid);
        if (!name) {
            continue; // the process ended meanwhile
        }
        processes.push_back({pid, std::move(*name), m_table.executablePath(pid)});
    }
    return processes;
}

std::vector<Workspace::RunningProcess> LinuxWorkspace::processesNamed(const QString& fragment) const
{
    return matching(fragment, true);
}

std::vector<Workspace::RunningProcess> LinuxWorkspace::matching(const QString& fragment, bool withExecutables) const
{
    QMutexLocker lock(&m_mutex);
    discover();
    // The fragment as written is the key, so "Spotify" and "spotify" have separate lists. A list
    // is built from the cached names and stays until discover() takes a new listing.
    auto matched = m_matches.find(fragment);
    if (matched == m_matches.end()) {
        std::vector<qint64> pids;
        for (auto known = m_names.cbegin(); known != m_names.cend(); ++known) {
            if (known->name.contains(fragment, Qt::CaseInsensitive)) {
                pids.push_back(known.key());
            }
        }
        matched = m_matches.insert(fragment, std::move(pids));
    }
    std::vector<RunningProcess> found;
    // Each may have ended, or renamed itself, since it was listed.
    std::erase_if(*matched, [&](qint64 pid) {
        std::optional<QString> name = m_table.name(pid);
        if (!name) {
            // Other fragments' lists may still hold this process id; their own next lookup drops
            // it in the same way.
            m_names.remove(pid);
            return true;
        }
        // The fresh name also serves fragments asked for the first time later on. A list already
        // cached for another fragment takes the process in only after the next listing.
        m_names[pid].name = *name;
        if (!name->contains(fragment, Qt::CaseInsensitive)) {
            return true;
        }
        // Ownership is asked on each lookup and not cached: another user's process stays in the
        // list but is left out of the result.
        if (m_table.isOwn(pid)) {
            found.push_back({pid, *name, withExecutables ? m_table.executablePath(pid) : QString()});
        }
        return false;
    });
    return found;
}

void LinuxWorkspace::discover() const
{
    const double now = m_clock.now();
    if (m_listed && now - *m_listed < discoveryInterval) {
        return;
    }
    // Set even if the listing is skipped below, so the check for new processes also runs at most
    // once an interval. After a check at 0 s, a lookup at 3 s returns above and one at 6 s gets
    // here.
    m_listed = now;
    const bool renaming = !m_named || now - *m_named >= renamingInterval;
    // Read before the list, so that a process started while listing is
    // listed next time.
    const std::optional<qint64> created = m_table.lastCreated();
    // Without a last created id there is no telling whether a process has started, so the table is
    // listed. When names are due to be read again, an unchanged id does not stop the listing
    // either.
    if (!renaming && created && created == m_lastCreated) {
        return;
    }
    m_lastCreated = created;
    const std::vector<qint64> pids = m_table.ids();
    QHash<qint64, KnownName> names;
    names.reserve(qsizetype(pids.size()));
    for (const qint64 pid : pids) {
        const auto known = m_names.constFind(pid);
        const bool listed = known != m_names.constEnd();
        // A process new to the list is stored with settled false. The next listing finds it known
        // but unsettled, reads its name again and stores it as settled; from the third on the name
        // is carried over until a renaming is due.
        if (listed && known->settled && !renaming) {
            names.insert(pid, known.value());
            continue;
        }
        if (std::optional<QString> name = m_table.name(pid)) {
            names.insert(pid, {std::move(*name), listed});
        }
    }
    // Replacing the whole table drops the processes that are no longer listed. The match lists
    // were made from the old names and have to go with them.
    m_names = std::move(names);
    m_matches.clear();
    // The first listing counts as a renaming too, so the renaming interval starts there.
    if (renaming) {
        m_named = now;
    }
}

QStringList Workspace::desktopEntryNames(const QString& bundleIdentifier)
{
    if (!isValidBundleIdentifier(bundleIdentifier)) {
        return {};
    }
    // The identifier's own entry stands first, so applicationURL() prefers it to the package names
    // that follow.
    QStringList names{bundleIdentifier + QStringLiteral(".desktop")};
    for (const KnownApplication& known : knownApplications) {
        if (bundleIdentifier != known.bundleIdentifier) {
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
    // The data directories may already include the flatpak folders; such a folder keeps its
    // earlier place in the order and is not searched twice.
    for (const QString& folder :
         {QString(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + exports),
          QString(QStringLiteral("/var/lib") + exports)}) {
        if (!folders.contains(folder)) {
            folders.append(folder);
        }
    }
    return folders;
}

std::optional<QString> Workspace::locateDesktopEntry(const QString& fileName)
{
    const QString suffix = QStringLiteral(".desktop");
    // "spotify.desktop" is checked as "spotify". A bare ".desktop" leaves an empty identifier and
    // is refused, and so is a name with a '/' in it, which could lead out of the folders searched.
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
    // Names are the outer loop: the first name found in the last folder wins over the second name
    // in the first folder.
    for (const QString& name : desktopEntryNames(bundleIdentifier)) {
        if (const auto path = locateDesktopEntry(name)) {
            return QUrl::fromLocalFile(*path);
        }
    }
    return std::nullopt;
}

} // namespace vt
