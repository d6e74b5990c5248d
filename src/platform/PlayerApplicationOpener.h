#pragma once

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

// A running MPRIS player of the entry that can raise is asked to Raise;
// otherwise the entry is launched with `gio launch` and an argument vector,
// never through a shell and never by running its Exec line here. Only an
// installed entry (a regular ".desktop" file in an applications folder of
// the XDG data directories) is ever launched.
class DesktopPlayerApplicationOpener final : public PlayerApplicationOpener {
public:
    static constexpr int callTimeoutMs = 1000;

    explicit DesktopPlayerApplicationOpener(QDBusConnection bus = QDBusConnection::sessionBus(),
                                            QString launcher = QStringLiteral("gio"));

    void open(const QUrl& desktopEntry) override;

    // Raises the MPRIS player whose desktop entry (or bus name) is `entryName`
    // and which can raise; false when there is none or it did not answer.
    QCoro::Task<bool> raise(QString entryName);

    // The entry's path when it is an installed desktop entry; empty otherwise.
    static QString installedEntryPath(const QUrl& desktopEntry);

private:
    static QCoro::Task<void> openEntry(DesktopPlayerApplicationOpener* self, QString path);

    QDBusConnection m_bus;
    QString m_launcher;
};

} // namespace vt
