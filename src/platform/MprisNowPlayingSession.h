#pragma once

#include "MprisArtworkFetcher.h"
#include "MprisCommandSender.h"
#include "MprisPlayers.h"
#include "NowPlayingSession.h"

#include "core/Clock.h"
#include "core/SerialExecutor.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

namespace vt {

// The Now Playing session over MPRIS 2 on a D-Bus bus: the players and the
// choice of the now playing one (MprisPlayers), what its properties say
// (MprisMetadata), its cover (MprisArtworkFetcher) and its commands
// (MprisCommandSender). Reads and commands use the same choice; a command
// reads its player afresh.
class MprisNowPlayingSession final : public QObject, public NowPlayingSession {
    Q_OBJECT
public:
    static constexpr int callTimeoutMs = MprisBus::callTimeoutMs;
    static constexpr qint64 artworkByteLimit = MprisArtworkFetcher::byteLimit;
    static constexpr double artworkFetchSeconds = MprisArtworkFetcher::fetchSeconds;

    explicit MprisNowPlayingSession(QDBusConnection bus = QDBusConnection::sessionBus(),
                                    Clock& clock = Clock::system());
    ~MprisNowPlayingSession() override;

    std::optional<NowPlayingItem> nowPlayingItem() override;
    std::vector<NowPlayingPlayer> players() override;
    bool sendCommand(NowPlayingCommand command, std::optional<double> position) override;
    QCoro::Task<std::optional<QByteArray>> requestArtwork(CancelToken token = {}) override;
    QCoro::Task<std::optional<QByteArray>> fetchArtwork(QUrl address, CancelToken token = {}) override;

    // The player names known so far (empty until the first read), in order.
    QStringList playerNames() const;

    // Whether the players' signals reach the session; until they do, every
    // read reads every property.
    bool followsPlayers() const;

    // Local cover bytes of an art address: a regular file:// file or a data:
    // URL, at most artworkByteLimit bytes.
    static std::optional<QByteArray> localArtwork(const QUrl& address);

private:
    Clock& m_clock;
    MprisPlayers m_players;
    MprisArtworkFetcher m_artwork;
    MprisCommandSender m_commands;
    // Declared last: its jobs read through the parts above.
    SerialExecutor m_executor;
};

} // namespace vt
