#pragma once

#include "PlayerServices.h"

#include "artwork/AppArtworkSource.h"
#include "artwork/PreparedArtwork.h"
#include "core/CancelToken.h"
#include "core/MusicSnapshot.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace vt {

class Clock;

// A song's cover, when one was found, and the sentence that says where from.
struct TrackArtwork {
    // None leaves the identity artwork showing.
    std::optional<PreparedArtwork> artwork;
    QString status;
};

// The artwork load of one song: the player's own cover, then the resolver,
// and the status each ends with. It keeps nothing between songs.
namespace TrackArtworkLoad {

// The player's own cover bytes, prepared off the main thread; none when they
// are no image.
QCoro::Task<std::optional<TrackArtwork>> playerCover(QByteArray bytes);

// Whether a cover from the player is worth improving on through the resolver.
bool wantsBetter(const PreparedArtwork& cover, const MusicSnapshot& snapshot);

// The resolver's cover for `source`, asked three times at most with waits
// between; none once `token` fires.
QCoro::Task<std::optional<TrackArtwork>> resolve(PlayerServices services, Clock& clock, MusicSnapshot snapshot,
                                                 AppArtworkSource source, CancelToken token);

} // namespace TrackArtworkLoad

} // namespace vt
