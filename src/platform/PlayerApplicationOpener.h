#pragma once

#include "core/SerialExecutor.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QString>
#include <QUrl>

namespace vt {

// Brings an installed player application forward from its desktop entry.
class PlayerApplicationOpener {
public:
    virtual ~PlayerApplicationOpener() = default;

    // Returns at once; a failure to open is not reported, as nothing waits
    // for it.
    virtual void open(const QUrl& desktopEntry) = 0;

    static PlayerApplicationOpener& system();
};

// A running MPRIS player of the entry that can raise is asked to Raise; one
// that cannot (mpv) has the window of its process activated instead. Only
// when none runs is the entry launched, with `gio launch` and an argument
// vector, never through a shell and never by running its Exec line here.
// Only an installed entry (a regular ".desktop" file in an applications
// folder of the XDG data directories) is ever launched.
class DesktopPlayerApplicationOpener final : public PlayerApplicationOpener {
public:
    static constexpr int callTimeoutMs = 1000;

    explicit DesktopPlayerApplicationOpener(QDBusConnection bus = QDBusConnection::sessionBus(),
                                            QString launcher = QStringLiteral("gio"));

    void open(const QUrl& desktopEntry) override;

    enum class Forward {
        notRunning,
        raised,
        // Its process's window was activated.
        windowActivated,
        // Running, but it could not be brought forward.
        running,
    };
    // Brings forward the MPRIS player whose desktop entry (or bus name) is
    // `entryName`: Raise where it can, else the window of its process.
    QCoro::Task<Forward> bringForward(QString entryName);

    // The entry's path when it is an installed desktop entry; empty otherwise.
    static QString installedEntryPath(const QUrl& desktopEntry);

private:
    static QCoro::Task<void> openEntry(DesktopPlayerApplicationOpener* self, QString path);

    QCoro::Task<Forward> activateWindow(QString busName);

    QDBusConnection m_bus;
    QString m_launcher;
    // The display's window list is read here, off the main thread.
    SerialExecutor m_executor;
};

} // namespace vt
