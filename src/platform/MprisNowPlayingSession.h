#pragma once

#include "NowPlayingSession.h"

#include "core/Clock.h"
#include "core/SerialExecutor.h"

#include <QDBusConnection>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace vt {

class HttpClient;

// The Now Playing session over MPRIS 2 on a D-Bus bus. Players are the
// "org.mpris.MediaPlayer2.*" names, kept current through NameOwnerChanged and
// taken in the order of their names. The now playing player is the previous
// one while it plays, else the first that plays, else a paused one (the
// previous first) with a title; a stopped player or one without a title is
// never chosen. Reads and commands use the same choice.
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

    // Local cover bytes of an art address: a regular file:// file or a data:
    // URL, at most artworkByteLimit bytes.
    static std::optional<QByteArray> localArtwork(const QUrl& address);

private slots:
    void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    struct Player {
        QString name;
        QVariantMap properties;
        NowPlayingPlayer identity;
    };

    void discover();
    std::optional<Player> choose();
    NowPlayingPlayer identity(const QString& name);
    std::optional<QVariantMap> getAll(const QString& name, const QString& interface) const;
    NowPlayingItem item(const Player& player);
    std::optional<QByteArray> cachedArtwork(const QUrl& address);

    QDBusConnection m_bus;
    Clock& m_clock;
    mutable QMutex m_mutex;
    bool m_discovered = false;
    QStringList m_names;
    QHash<QString, NowPlayingPlayer> m_identities;
    QString m_previous;
    QUrl m_artworkAddress;
    QByteArray m_artworkStamp;
    std::optional<QByteArray> m_artwork;
    SerialExecutor m_executor;
    std::unique_ptr<HttpClient> m_http;
};

} // namespace vt
