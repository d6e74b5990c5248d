#pragma once

#include <QString>

#include <QtGlobal>
#include <optional>
#include <span>

namespace vt {

// One player as the choice of the now playing one sees it: a player on the
// bus with a title, its playback status, and when it last started playing
// (counted upwards; 0 when no start of it was seen).
struct PlayerChoiceCandidate {
    QString status;
    quint64 startedAt = 0;
};

// Which player is the now playing one, from the players' states alone. The
// followed player stays while it plays or is paused, and another takes over
// only once it starts playing after it, or after it was followed. Without a
// followed player to keep, the one that started playing last is chosen (the
// first in order among those that played before any start was seen), else the
// first paused one. A stopped player is never chosen.
class PlayerChoiceRule {
public:
    // Whether a followed player in this state stays followed.
    static bool keeps(const PlayerChoiceCandidate& followed);
    // Only a player that started after this takes over from a kept one;
    // `followedSince` counts starts as `startedAt` does.
    static quint64 takeOverAfter(const PlayerChoiceCandidate& followed, quint64 followedSince);
    // The chosen one among `players` (in the order of their names), with the
    // followed one at `followed` when it is among them; nothing when none
    // can be chosen.
    static std::optional<std::size_t> choose(std::span<const PlayerChoiceCandidate> players,
                                             std::optional<std::size_t> followed, quint64 followedSince);
};

} // namespace vt
