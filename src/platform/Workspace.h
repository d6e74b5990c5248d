#pragma once

#include "core/Clock.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

namespace vt {

class ProcessTable;

// The running applications and processes of the user's session. Lookups may
// touch the session bus and /proc, so callers keep them off the main thread;
// implementations are safe to call from any thread.
class Workspace {
public:
    struct RunningProcess {
        qint64 pid = 0;
        // The process name as the system gives it (on Linux /proc/<pid>/comm,
        // at most 15 characters).
        QString name;
        // The absolute path of its executable; empty when the system does not
        // name it.
        QString executablePath;

        bool operator==(const RunningProcess&) const = default;
    };

    virtual ~Workspace() = default;

    // Whether an application with this bundle identifier is running. An
    // identifier that fails isValidBundleIdentifier() is never looked up and
    // gives false.
    virtual bool isRunning(const QString& bundleIdentifier) const = 0;

    // The processes of the current user, in no particular order.
    virtual std::vector<RunningProcess> runningProcesses() const = 0;

    // The processes of the current user whose name contains `fragment`,
    // ignoring case, in no particular order. One that has ended is never
    // given; one that has just started may be found a moment late (see
    // LinuxWorkspace).
    virtual std::vector<RunningProcess> processesNamed(const QString& fragment) const;

    // The installed application with this bundle identifier: its desktop
    // entry ("<identifier>.desktop", or the Linux and flatpak names of a known
    // player) in applicationFolders(), as a file URL. An invalid identifier is
    // never looked up and gives nothing.
    virtual std::optional<QUrl> applicationURL(const QString& bundleIdentifier) const;

    // The desktop-file names an identifier's application is installed under.
    static QStringList desktopEntryNames(const QString& bundleIdentifier);
    // The first installed entry of that file name ("spotify.desktop"); a name
    // that is not a valid identifier followed by ".desktop" is never looked up.
    static std::optional<QString> locateDesktopEntry(const QString& fileName);
    // Where desktop entries are installed, in lookup order: the XDG data
    // directories' applications folders, then the flatpak exports of the
    // user and of the system.
    static QStringList applicationFolders();

    // Reverse-DNS text: 1 to 255 characters of letters, digits, '-' and '.',
    // no empty component.
    static bool isValidBundleIdentifier(QStringView identifier);

    // The platform's workspace.
    static Workspace& system();
};

// Applications are the MPRIS players on the session bus and the processes
// under /proc. A few players are known by their own names (Spotify's player is
// "spotify"); any other application counts as running when an MPRIS player
// takes its bundle identifier as its name.
//
// Lookups by process name are asked twice a second, so they never walk the
// whole table: the processes are listed again only once a discovery interval
// has passed and a process has started since; a name is read only for a
// process new to the list, and again at the next listing (a process takes
// its own name only once it has started its program); and only the processes
// whose names matched are checked afresh, executable included, on each
// lookup. A new process is thus found up to a discovery interval late; an
// ended one is gone at once. Every name is read again once a renaming
// interval has passed, for a process that started another program later.
class LinuxWorkspace final : public Workspace {
public:
    static constexpr double discoveryInterval = 5;
    static constexpr double renamingInterval = 300;

    explicit LinuxWorkspace(QString procRoot = QStringLiteral("/proc"), Clock& clock = Clock::system());
    LinuxWorkspace(const ProcessTable& table, Clock& clock);
    ~LinuxWorkspace() override;

    bool isRunning(const QString& bundleIdentifier) const override;
    std::vector<RunningProcess> runningProcesses() const override;
    std::vector<RunningProcess> processesNamed(const QString& fragment) const override;

    // Whether the application's MPRIS player is on the session bus (a known
    // player under its own name, any other under its bundle identifier).
    static bool hasMprisPlayer(const QString& bundleIdentifier);

private:
    std::vector<RunningProcess> matching(const QString& fragment, bool withExecutables) const;
    // Brings the known names up to date when an interval has passed; called
    // with the mutex held.
    void discover() const;

    std::unique_ptr<ProcessTable> m_ownTable;
    const ProcessTable& m_table;
    Clock& m_clock;
    mutable QMutex m_mutex;
    struct KnownName {
        QString name;
        // Read at two listings.
        bool settled = false;
    };

    // Every process's name as last read, by process id.
    mutable QHash<qint64, KnownName> m_names;
    // By name fragment: the processes of the list whose names contain it.
    mutable QHash<QString, std::vector<qint64>> m_matches;
    mutable std::optional<double> m_listed;
    mutable std::optional<double> m_named;
    mutable std::optional<qint64> m_lastCreated;
};

} // namespace vt
