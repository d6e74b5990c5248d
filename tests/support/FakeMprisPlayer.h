#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QList>
#include <QMutex>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace vt::test {

// An MPRIS 2 player on the session bus, on a connection of its own, under
// "org.mpris.MediaPlayer2.<name>". Both interfaces hold settable property
// maps; method calls are recorded and act like a simple player: PlayPause
// flips Playing and Paused, SetPosition moves Position, Set changes the
// property, Raise answers. Like a real player it signals every change with
// PropertiesChanged except the position's, and a setter returns once the
// bus has passed the signal on. It answers from a thread of its own, so a
// caller may block on the main thread.
class FakeMprisPlayer {
public:
    struct Call {
        QString interface;
        QString member;
        QVariantList arguments;
    };

    // A playing player with a title, an artist, a 200-second track and every
    // control allowed.
    explicit FakeMprisPlayer(const QString& name, const QString& identity = QStringLiteral("Fake Player"),
                             const QString& desktopEntry = QStringLiteral("fakeplayer"));
    ~FakeMprisPlayer();

    FakeMprisPlayer(const FakeMprisPlayer&) = delete;
    FakeMprisPlayer& operator=(const FakeMprisPlayer&) = delete;

    bool isRegistered() const { return m_registered; }
    QString busName() const;

    void setRootProperty(const QString& key, const QVariant& value);
    void setProperty(const QString& key, const QVariant& value);
    void removeProperty(const QString& key);
    QVariant property(const QString& key) const;
    void setMetadata(const QVariantMap& metadata);
    // Refuses every call of the Player interface with an error.
    void setFailing(bool failing);

    QList<Call> calls() const;
    int callCount(const QString& member) const;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection);

private:
    class Endpoint;

    // PropertiesChanged for one property of an interface; none for Position.
    void signalChange(const QString& interface, const QString& key, const std::optional<QVariant>& value);
    // Returns once the bus has passed on what this sent before, so that a
    // reader that asks the bus anything after sees the change's signal
    // before the answer.
    void passedOn();

    QString m_name;
    QString m_connectionName;
    QDBusConnection m_bus;
    bool m_registered = false;
    mutable QMutex m_mutex;
    QVariantMap m_root;
    QVariantMap m_player;
    QList<Call> m_calls;
    bool m_failing = false;
    QThread m_thread;
    std::unique_ptr<Endpoint> m_endpoint;
};

// A real mpv with its MPRIS plugin, playing a tone made by sox with title
// and artist tags, on the session bus as "org.mpris.MediaPlayer2.mpv".
class MpvPeer {
public:
    MpvPeer(const QString& title, const QString& artist, int seconds = 20);
    ~MpvPeer();

    MpvPeer(const MpvPeer&) = delete;
    MpvPeer& operator=(const MpvPeer&) = delete;

    // Why this machine cannot run the peer; empty when it can.
    static QString unavailableReason();

    // With a window on the display (from before start()), as a player the
    // user watches; without one by default.
    void setWindowed(bool windowed) { m_windowed = windowed; }

    // Starts mpv and waits until its player is on the bus.
    bool start(int timeoutMs = 15000);
    qint64 processId() const;

    // A property of its Player interface, read from the bus.
    QVariant playerProperty(const QString& key) const;

private:
    QTemporaryDir m_dir;
    QString m_title;
    QString m_artist;
    int m_seconds;
    bool m_windowed = false;
    std::unique_ptr<QProcess> m_process;
};

} // namespace vt::test
