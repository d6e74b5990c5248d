#pragma once

#include "PlayerServices.h"

#include "core/CancelToken.h"
#include "core/MusicSnapshot.h"
#include "lyrics/SpicyLyricsResult.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace vt {

class SerialExecutor;

// A song's lyrics and the sentence that says where they came from.
struct TrackLyrics {
    SpicyLyricsResult result{LyricsTimeline::empty()};
    // The Spicy Lyrics status line.
    QString status;
    // Shown over the lyrics when none were found.
    QString songStatus;
};

// The lyrics load of one song: which sources are asked, in what order, and
// the status it ends with. It keeps nothing between songs and writes nothing
// but its result.
namespace TrackLyricsLoad {

struct Request {
    MusicSnapshot snapshot;
    // The Spotify track the user or the player named; the catalog is asked
    // only without one.
    std::optional<QString> chosenID;
    bool forceCatalogRefresh = false;
};

// None once `token` fires. The stored key is read on `keys`, never on the
// main thread.
QCoro::Task<std::optional<TrackLyrics>> load(PlayerServices services, SerialExecutor& keys, Request request,
                                             CancelToken token);

// The live engine's choice between the sources: Spicy Lyrics' result when it
// has lines, else the fallback's timeline. No second lyrics service is wired
// in. Throws Cancelled once `token` fires.
QCoro::Task<SpicyLyricsResult> choose(std::optional<SpicyLyricsResult> spicy,
                                      std::function<QCoro::Task<LyricsTimeline>()> fallback, CancelToken token);

} // namespace TrackLyricsLoad

} // namespace vt
