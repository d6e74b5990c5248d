#pragma once

#include "core/CancelToken.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace vt {

// What the system's Now Playing item says, one field per Now Playing key.
// Absent fields are keys the player did not give.
struct NowPlayingInfo {
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> composer;
    std::optional<QString> contentItemIdentifier;
    // Seconds.
    std::optional<double> duration;
    std::optional<double> elapsedTime;
    // 0 while not playing.
    std::optional<double> playbackRate;
    // When the elapsed time was sampled: seconds on the session's clock (now()).
    std::optional<double> timestamp;
    // 0 is off; repeat mode 1 is the current track only, 2 all.
    std::optional<qint64> shuffleMode;
    std::optional<qint64> repeatMode;
    std::optional<QByteArray> artworkData;
    // Where the player keeps the cover when it is not local; read only by the
    // session's own artwork request.
    std::optional<QUrl> artworkAddress;
};

// The application that owns the Now Playing item.
struct NowPlayingPlayer {
    std::optional<QString> displayName;
    std::optional<QString> bundleIdentifier;
};

struct NowPlayingItem {
    NowPlayingInfo info;
    NowPlayingPlayer player;
};

// The commands of the Now Playing session, numbered as the system numbers them.
enum class NowPlayingCommand {
    togglePlayPause = 2,
    nextTrack = 4,
    previousTrack = 5,
    advanceShuffleMode = 6,
    advanceRepeatMode = 7,
    changePlaybackPosition = 24,
};

// The system-wide Now Playing session: which player is now playing, what it
// plays, and its transport. Reads and commands talk to the players and may
// stall, so they block: call them on an executor, never on the main thread.
// They are safe from any thread.
class NowPlayingSession {
public:
    virtual ~NowPlayingSession() = default;

    // The now playing item and its player; none when nothing plays or the
    // chosen player has no title.
    virtual std::optional<NowPlayingItem> nowPlayingItem() = 0;

    // The running players, in the session's order.
    virtual std::vector<NowPlayingPlayer> players() = 0;

    // Hands a command to the now playing player; true when it accepted it.
    // The position (seconds) goes with a command that has one.
    virtual bool sendCommand(NowPlayingCommand command, std::optional<double> position) = 0;

    // Main thread. The now playing item's cover from wherever its player keeps
    // it; none when there is none. Never fails.
    virtual QCoro::Task<std::optional<QByteArray>> requestArtwork(CancelToken token = {}) = 0;

    // Main thread. The cover at an address an item named (its
    // artworkAddress), without reading the item again; none where the
    // session fetches no addresses. Never fails.
    virtual QCoro::Task<std::optional<QByteArray>> fetchArtwork(QUrl address, CancelToken token = {});

    // The platform's session; lives as long as the application.
    static NowPlayingSession& system();
};

} // namespace vt
