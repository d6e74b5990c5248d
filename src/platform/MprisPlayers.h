#pragma once

#include "MprisBus.h"
#include "NowPlayingSession.h"

#include <QDBusConnection>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace vt {

class MprisSignalWatcher;

// The MPRIS players on a bus and the choice of the now playing one. Players
// are the "org.mpris.MediaPlayer2.*" names, kept current through
// NameOwnerChanged and taken in the order of their names. The now playing
// player is the one the user last played, as PlayerChoiceRule picks it from
// the players with a title and when each last started (its PlaybackStatus
// turned to Playing, or it came onto the bus playing). While the followed
// one is kept, the others are read only once one of them started after it.
//
// A choice asks each player it looks at for its position, which players
// never signal, and keeps the rest of its properties from the last time they
// were read until the player's PropertiesChanged says they changed. Signals
// are taken in on a thread of its own, and a choice waits for every signal
// that came before the player's answer, so it sees whatever the player said
// before answering. Until the bus lets signals through, and for a fresh
// choice, every property is read. Blocking; safe from any thread.
class MprisPlayers {
public:
    explicit MprisPlayers(QDBusConnection bus);
    ~MprisPlayers();

    MprisPlayers(const MprisPlayers&) = delete;
    MprisPlayers& operator=(const MprisPlayers&) = delete;

    // `fresh` reads every property of each player looked at.
    std::optional<MprisPlayer> choose(bool fresh);

    // The running players, in order.
    std::vector<NowPlayingPlayer> players();
    // The player names known so far (empty until the first read), in order.
    QStringList names() const;
    // Whether the players' signals reach this; until they do, every read
    // reads every property.
    bool follows() const;

private:
    friend class MprisSignalWatcher;

    // What is kept of one player between reads.
    struct PlayerState {
        // The properties of its Player interface, the connection that gave
        // them, and how many changes that connection had signalled before.
        std::optional<QVariantMap> properties;
        QString owner;
        quint64 readAt = 0;
        std::optional<NowPlayingPlayer> identity;
    };

    // A player read for a choice, with when it last started playing.
    struct Seen {
        MprisPlayer player;
        quint64 startedAt = 0;
    };

    // On the watcher's thread.
    void ownerChanged(const QString& name, const QString& newOwner);
    void propertiesChanged(const QString& sender, const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

    // With m_mutex held: a connection's playback status is now `status`.
    void statusChanged(const QString& owner, const QString& status);
    // The status a read found, for a connection whose signals may not tell.
    void statusRead(const QString& owner, const QString& status);
    bool startedAfter(quint64 moment) const;

    void discover();
    std::optional<QVariantMap> playerProperties(const QString& name, bool fresh, QString* connection = nullptr);
    // The player with a title, and when it started; nothing when it is gone
    // or has no title.
    std::optional<Seen> see(const QString& name, bool fresh);
    // Returns once every signal received so far has been taken in.
    void settle();
    NowPlayingPlayer identity(const QString& name);
    std::optional<QVariantMap> getAll(const QString& name, const QString& interface, QString* sender = nullptr) const;

    QDBusConnection m_bus;
    mutable QMutex m_mutex;
    bool m_discovered = false;
    QStringList m_names;
    QHash<QString, PlayerState> m_players;
    // By unique connection name: the changes of the Player interface it
    // signalled.
    QHash<QString, quint64> m_changes;
    // By unique connection name: the last playback status seen, and when it
    // last turned to Playing (or came onto the bus), counted in m_starts.
    QHash<QString, QString> m_statuses;
    QHash<QString, quint64> m_startedAt;
    quint64 m_starts = 0;
    // The now playing player, and m_starts when it became so.
    QString m_followed;
    quint64 m_followedSince = 0;
    QThread m_watcherThread;
    std::unique_ptr<MprisSignalWatcher> m_watcher;
    std::atomic<bool> m_following = false;
};

} // namespace vt
