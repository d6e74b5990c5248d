#pragma once

#include "NowPlayingSession.h"

#include "core/Clock.h"
#include "core/SerialExecutor.h"

#include <QDBusConnection>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <atomic>
#include <memory>

namespace vt {

class HttpClient;

class MprisSignalWatcher;

// The Now Playing session over MPRIS 2 on a D-Bus bus. Players are the
// "org.mpris.MediaPlayer2.*" names, kept current through NameOwnerChanged and
// taken in the order of their names. The now playing player is the previous
// one while it plays, else the first that plays, else a paused one (the
// previous first) with a title; a stopped player or one without a title is
// never chosen. Reads and commands use the same choice.
//
// A read asks each player it looks at for its position, which players never
// signal, and keeps the rest of its properties from the last time they were
// read until the player's PropertiesChanged says they changed. Signals are
// taken in on a thread of the session's own, and a read waits for every
// signal that came before the player's answer, so it sees whatever the
// player said before answering. A command reads its player afresh, and so
// does every read while the bus holds signals back.
class MprisNowPlayingSession final : public QObject, public NowPlayingSession {
    Q_OBJECT
public:
    static constexpr int callTimeoutMs = 1000;
    static constexpr qint64 artworkByteLimit = 20 * 1024 * 1024;
    static constexpr double artworkFetchSeconds = 4;

    explicit MprisNowPlayingSession(QDBusConnection bus = QDBusConnection::sessionBus(),
                                    Clock& clock = Clock::system());
    ~MprisNowPlayingSession() override;

    std::optional<NowPlayingItem> nowPlayingItem() override;
    std::vector<NowPlayingPlayer> players() override;
    bool sendCommand(NowPlayingCommand command, std::optional<double> position) override;
    QCoro::Task<std::optional<QByteArray>> requestArtwork(CancelToken token = {}) override;

    // The player names known so far (empty until the first read), in order.
    QStringList playerNames() const;

    // Whether the players' signals reach the session; until they do, every
    // read reads every property.
    bool followsPlayers() const;

    // Local cover bytes of an art address: a regular file:// file or a data:
    // URL, at most artworkByteLimit bytes.
    static std::optional<QByteArray> localArtwork(const QUrl& address);

private:
    friend class MprisSignalWatcher;

    struct Player {
        QString name;
        QVariantMap properties;
        NowPlayingPlayer identity;
    };

    // What the session keeps of one player between reads.
    struct PlayerState {
        // The properties of its Player interface, the connection that gave
        // them, and how many changes that connection had signalled before.
        std::optional<QVariantMap> properties;
        QString owner;
        quint64 readAt = 0;
        std::optional<NowPlayingPlayer> identity;
    };

    // On the watcher's thread.
    void ownerChanged(const QString& name, const QString& newOwner);
    void propertiesChanged(const QString& sender, const QString& interface);

    void discover();
    // `fresh` reads every property of each player looked at.
    std::optional<Player> choose(bool fresh);
    std::optional<QVariantMap> playerProperties(const QString& name, bool fresh);
    // Returns once every signal received so far has been taken in.
    void settle();
    NowPlayingPlayer identity(const QString& name);
    std::optional<QVariantMap> getAll(const QString& name, const QString& interface, QString* sender = nullptr) const;
    NowPlayingItem item(const Player& player);
    std::optional<QByteArray> cachedArtwork(const QUrl& address);

    QDBusConnection m_bus;
    Clock& m_clock;
    mutable QMutex m_mutex;
    bool m_discovered = false;
    QStringList m_names;
    QHash<QString, PlayerState> m_players;
    // By unique connection name: the changes of the Player interface it
    // signalled.
    QHash<QString, quint64> m_changes;
    QString m_previous;
    QUrl m_artworkAddress;
    QByteArray m_artworkStamp;
    std::optional<QByteArray> m_artwork;
    QThread m_watcherThread;
    std::unique_ptr<MprisSignalWatcher> m_watcher;
    std::atomic<bool> m_following = false;
    SerialExecutor m_executor;
    std::unique_ptr<HttpClient> m_http;
};

} // namespace vt
