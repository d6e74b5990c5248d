/*
 * Picks one index out of a list of player states and keeps nothing between calls. choose() first
 * asks keeps() whether the followed player holds its place: if it does, only a start later than
 * takeOverAfter() displaces it, otherwise the whole list is open. Status is compared as exact
 * text, so anything but "Playing" and "Paused" counts as stopped.
 */
#include "PlayerChoiceRule.h"

#include <algorithm>

namespace vt {

namespace {

bool isPlaying(const PlayerChoiceCandidate& player)
{
    return player.status == QLatin1StringView("Playing");
}

bool isPaused(const PlayerChoiceCandidate& player)
{
    return player.status == QLatin1StringView("Paused");
}

} // namespace

bool PlayerChoiceRule::keeps(const PlayerChoiceCandidate& followed)
{
    return isPlaying(followed) || isPaused(followed);
}

quint64 PlayerChoiceRule::takeOverAfter(const PlayerChoiceCandidate& followed, quint64 followedSince)
{
    return std::max(followedSince, followed.startedAt);
}

std::optional<std::size_t> PlayerChoiceRule::choose(std::span<const PlayerChoiceCandidate> players,
                                                    std::optional<std::size_t> followed, quint64 followedSince)
{
    // An index past the end is treated like no followed player and falls through to the open
    // choice.
    if (followed && *followed < players.size() && keeps(players[*followed])) {
        const quint64 moment = takeOverAfter(players[*followed], followedSince);
        std::optional<std::size_t> chosen;
        for (std::size_t i = 0; i < players.size(); ++i) {
            // Both comparisons are strict: with a moment of 5, starts of 5, 7 and 7 choose the
            // first 7, and a start of 0 never takes over.
            if (i != *followed && isPlaying(players[i]) && players[i].startedAt > moment
                && (!chosen || players[i].startedAt > players[*chosen].startedAt)) {
                chosen = i;
            }
        }
        return chosen ? chosen : followed;
    }
    // The one that started last; those that played before any start was seen
    // in the order of their names.
    std::optional<std::size_t> chosen;
    std::optional<std::size_t> firstPaused;
    for (std::size_t i = 0; i < players.size(); ++i) {
        // A followed player still in the list gets here only when neither playing nor paused, so
        // skipping it loses no candidate.
        if (followed && i == *followed) {
            continue;
        }
        if (isPlaying(players[i])) {
            if (!chosen || players[i].startedAt > players[*chosen].startedAt) {
                chosen = i;
            }
        } else if (isPaused(players[i]) && !firstPaused) {
            firstPaused = i;
        }
    }
    return chosen ? chosen : firstPaused;
}

} // namespace vt
