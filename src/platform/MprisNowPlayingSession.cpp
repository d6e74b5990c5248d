/*
 * Joins the player list, metadata reader, cover fetcher and command sender into one session. A
 * read chooses a player, builds its item and attaches the cover or its address; a command chooses
 * by the same route but with fresh properties. requestArtwork() runs that read on the executor and
 * goes on to a download only when the cover is remote.
 */
#include "MprisNowPlayingSession.h"

#include "MprisMetadata.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>

namespace vt {

NowPlayingSession& NowPlayingSession::system()
{
    // Initialised once even when several threads ask together, and not deleted, so the reference
    // stays valid until the process ends.
    static MprisNowPlayingSession* session = [] {
        auto* made = new MprisNowPlayingSession();
        // Bus signals are handled on the main thread whoever asked first.
        if (QCoreApplication* app = QCoreApplication::instance(); app && made->thread() != app->thread()) {
            // The artwork fetcher is a child of the session and moves with it.
            made->moveToThread(app->thread());
        }
        return made;
    }();
    return *session;
}

MprisNowPlayingSession::MprisNowPlayingSession(QDBusConnection bus, Clock& clock)
    : m_clock(clock), m_players(bus), m_artwork(clock, this), m_commands(bus)
{
}

MprisNowPlayingSession::~MprisNowPlayingSession() = default;

bool MprisNowPlayingSession::followsPlayers() const
{
    return m_players.follows();
}

QStringList MprisNowPlayingSession::playerNames() const
{
    return m_players.names();
}

std::vector<NowPlayingPlayer> MprisNowPlayingSession::players()
{
    return m_players.players();
}

std::optional<NowPlayingItem> MprisNowPlayingSession::nowPlayingItem()
{
    const auto player = m_players.choose(false);
    if (!player) {
        return std::nullopt;
    }
    NowPlayingItem item = MprisMetadata::item(*player, m_clock.now());
    if (const auto address = MprisMetadata::artAddress(player->properties)) {
        m_artwork.attach(*address, item.info);
    }
    return item;
}

std::optional<QByteArray> MprisNowPlayingSession::localArtwork(const QUrl& address)
{
    return MprisArtworkFetcher::localArtwork(address);
}

bool MprisNowPlayingSession::sendCommand(NowPlayingCommand command, std::optional<double> position)
{
    // CanControl and the track may change without a signal; a command is
    // rare enough to read them afresh.
    const auto player = m_players.choose(true);
    if (!player) {
        return false;
    }
    return m_commands.send(*player, command, position);
}

QCoro::Task<std::optional<QByteArray>> MprisNowPlayingSession::requestArtwork(CancelToken token)
{
    // The session may be destroyed while the read is awaited, so `self` has to be tested before
    // any member is used again.
    QPointer<MprisNowPlayingSession> self(this);
    auto read = [this] { return nowPlayingItem(); };
    // The read can block on a cover file or on players that are slow to answer, so it is kept off
    // the calling thread.
    QFuture<std::optional<NowPlayingItem>> pending = m_executor.run(read);
    const std::optional<NowPlayingItem> current = co_await pending;
    if (!self || !current || token.isCancelled()) {
        co_return std::nullopt;
    }
    // A local cover was already loaded by attach() during the read, so nothing is left to fetch.
    if (current->info.artworkData) {
        co_return current->info.artworkData;
    }
    if (!current->info.artworkAddress) {
        co_return std::nullopt;
    }
    // The await above resumes on the calling thread, not the executor's, so calling this on the
    // main thread meets the condition fetch() sets.
    co_return co_await m_artwork.fetch(*current->info.artworkAddress, std::move(token));
}

QCoro::Task<std::optional<QByteArray>> MprisNowPlayingSession::fetchArtwork(QUrl address, CancelToken token)
{
    return m_artwork.fetch(std::move(address), std::move(token));
}

} // namespace vt
