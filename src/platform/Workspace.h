#pragma once

#include <QString>
#include <QUrl>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace vt {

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
class LinuxWorkspace final : public Workspace {
public:
    explicit LinuxWorkspace(QString procRoot = QStringLiteral("/proc"));

    bool isRunning(const QString& bundleIdentifier) const override;
    std::vector<RunningProcess> runningProcesses() const override;

    // Whether the application's MPRIS player is on the session bus (a known
    // player under its own name, any other under its bundle identifier).
    static bool hasMprisPlayer(const QString& bundleIdentifier);

private:
    // The current user's processes; resolving each executable costs a
    // readlink per process, which "is it running" on every pass can skip.
    std::vector<RunningProcess> scan(bool withExecutables) const;

    QString m_procRoot;
};

} // namespace vt
