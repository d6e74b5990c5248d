/*
 * Runs the rule that picks which player to follow through a table of player states, then checks
 * its two helpers by themselves. The rule gets the list of players, the position of the one
 * followed now and the moment it was followed, and answers with a position or nothing.
 */
#include "platform/PlayerChoiceRule.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vt;

namespace {

// A start of 0 stands for a player that was already playing when first seen, so any seen start,
// from 1 up, beats it.
PlayerChoiceCandidate playing(quint64 startedAt = 0)
{
    return {QStringLiteral("Playing"), startedAt};
}

PlayerChoiceCandidate paused(quint64 startedAt = 0)
{
    return {QStringLiteral("Paused"), startedAt};
}

PlayerChoiceCandidate stopped(quint64 startedAt = 0)
{
    return {QStringLiteral("Stopped"), startedAt};
}

} // namespace

TEST(PlayerChoiceRuleTest, ChoosesFromThePlayersStatesAlone)
{
    // followed and chosen are positions in players, and nullopt means no player.
    struct Case {
        const char* name;
        std::vector<PlayerChoiceCandidate> players;
        std::optional<std::size_t> followed;
        quint64 followedSince;
        std::optional<std::size_t> chosen;
    };
    // A followed player gives way only to a start later than both its own start and followedSince.
    // With playing(1) followed since 5, a start at 3 is not above 5 and position 0 stays; with
    // paused(2) followed since 2, a start at 3 is above 2 and position 1 takes over.
    const Case cases[] = {
        {"no players", {}, std::nullopt, 0, std::nullopt},
        {"only stopped players are never chosen", {stopped(), stopped(4)}, std::nullopt, 0, std::nullopt},
        {"a status that is none of the three", {{QStringLiteral("playing"), 3}}, std::nullopt, 0, std::nullopt},
        {"the one that started last", {playing(2), playing(5), playing(3)}, std::nullopt, 0, 1},
        {"players already playing count in order", {paused(), playing(), playing()}, std::nullopt, 0, 1},
        {"a seen start beats one that played before", {playing(), playing(1)}, std::nullopt, 0, 1},
        {"equal starts go to the first", {playing(2), playing(2)}, std::nullopt, 0, 0},
        {"the first paused when none plays", {stopped(), paused(3), paused(1)}, std::nullopt, 0, 1},
        {"a playing one beats any paused one", {paused(9), playing(1)}, std::nullopt, 0, 1},
        {"the followed stays while playing", {playing(4), playing(3)}, 0, 4, 0},
        {"the followed stays while paused", {paused(4), playing(3)}, 0, 4, 0},
        {"a paused one never takes over", {playing(1), paused(9)}, 0, 1, 0},
        {"a later start takes over", {paused(2), playing(3)}, 0, 2, 1},
        {"a start before it was followed does not", {playing(1), playing(3)}, 0, 5, 0},
        {"nor one before the followed started", {playing(6), playing(3)}, 0, 2, 0},
        {"the latest of the later starts", {playing(1), playing(3), playing(7), playing(5)}, 0, 1, 2},
        {"equal later starts go to the first", {playing(1), playing(4), playing(4)}, 0, 1, 1},
        {"followed anywhere in the list", {playing(8), playing(1)}, 1, 1, 0},
        {"a stopped followed one gives way", {stopped(9), paused(), playing(2)}, 0, 9, 2},
        {"and is never chosen itself", {stopped(9), stopped()}, 0, 9, std::nullopt},
        {"a followed one out of range counts as none", {paused(), playing(1)}, 5, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlayerChoiceRule::choose(c.players, c.followed, c.followedSince), c.chosen);
    }
}

TEST(PlayerChoiceRuleTest, OnlyAStartAfterTheFollowedOneCanTakeOver)
{
    EXPECT_TRUE(PlayerChoiceRule::keeps(playing()));
    EXPECT_TRUE(PlayerChoiceRule::keeps(paused()));
    EXPECT_FALSE(PlayerChoiceRule::keeps(stopped()));
    // A candidate without a status is not worth keeping either.
    EXPECT_FALSE(PlayerChoiceRule::keeps({}));
    // The larger of the two numbers is the bar: 7 against a start of 3, but 9 once the player
    // itself started at 9.
    EXPECT_EQ(PlayerChoiceRule::takeOverAfter(playing(3), 7), 7u);
    EXPECT_EQ(PlayerChoiceRule::takeOverAfter(paused(9), 7), 9u);
}
