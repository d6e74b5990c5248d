/*
 * Checks the adapter through which the lyric views see a real player model. Model changes are
 * gathered and announced by one changed signal on a later turn of the event loop, so the tests run
 * processEvents before they count. Reads go straight through to the model, and seeks travel the
 * other way, to the harness's recorded commands. The host is given the harness's clock, the one
 * the expected positions are computed with.
 */
#include "lyricview/PlayerModelLyricHost.h"

#include "model/ModelHarness.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace vt;
using namespace vt::test;

TEST(PlayerModelLyricHost, ReadsTheModelAndFoldsItsChangesIntoOne)
{
    ModelHarness harness;
    auto model = harness.make();
    PlayerModelLyricHost host(*model, harness.clock);
    int changes = 0;
    QObject::connect(&host, &LyricViewHost::changed, [&] { ++changes; });

    // Two different properties change in the same turn, and the count of 1 below shows that they
    // share a signal.
    model->setLyricsAnimation(LyricsAnimation::balanced);
    model->setIsResizingPlayer(true);
    EXPECT_EQ(changes, 0) << "nothing before the next turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(host.effectiveLyricsAnimation(), LyricsAnimation::balanced);
    EXPECT_TRUE(host.isResizingPlayer());

    // A refresh publishes the snapshot, the lyrics and more: one change.
    harness.nowPlaying = systemReport(QStringLiteral("Song"), true, 42);
    harness.lrclib = lineTimeline(QStringLiteral("LRCLIB"), 3);
    // Starts the count afresh, so the signal from the two setters above can't satisfy the check
    // after the refresh.
    changes = 0;
    harness.refresh(*model);
    QCoreApplication::processEvents();
    EXPECT_GE(changes, 1);
    EXPECT_TRUE(host.isPlaying());
    EXPECT_DOUBLE_EQ(host.interpolatedPosition(), model->interpolatedPosition(harness.clock.now()));
    // Moving the clock without touching the model shows that the position is computed on each call
    // and not remembered from the last change.
    harness.clock.advance(1.5);
    EXPECT_DOUBLE_EQ(host.interpolatedPosition(), model->interpolatedPosition(harness.clock.now()))
        << "positions are predicted on the model's own clock";
    // Addresses are compared, not contents: the host has to hand out the model's own containers,
    // so a copy with equal contents would fail.
    EXPECT_EQ(&host.wordGroupsByLine(), &model->wordGroupsByLine());
    EXPECT_EQ(&host.backgroundLyricLineIDs(), &model->backgroundLyricLineIDs());
    EXPECT_EQ(&host.oppositeAlignedLyricLineIDs(), &model->oppositeAlignedLyricLineIDs());
}

TEST(PlayerModelLyricHost, GivesTheColumnItsMembersAndSendsItsSeeks)
{
    ModelHarness harness;
    auto model = harness.make();
    PlayerModelLyricHost host(*model, harness.clock);
    int changes = 0;
    QObject::connect(&host, &LyricViewHost::changed, [&] { ++changes; });
    model->setCinemaFontScale(1.4);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(host.cinemaFontScale(), 1.4);

    harness.nowPlaying = systemReport(QStringLiteral("Song"), true, 42);
    harness.lrclib = lineTimeline(QStringLiteral("LRCLIB"), 3);
    harness.refresh(*model);
    QCoreApplication::processEvents();
    EXPECT_EQ(&host.lyrics(), &model->lyrics());
    EXPECT_EQ(&host.snapshot(), &model->snapshot());
    EXPECT_EQ(&host.spicyCredits(), &model->spicyCredits());
    EXPECT_EQ(&host.backgroundLyricParents(), &model->backgroundLyricParents());
    EXPECT_EQ(host.presentation(), model->presentation());
    EXPECT_EQ(host.widgetVisible(), model->widgetVisible());

    host.perform(SystemMediaTransport::Command::seek, 12.5);
    harness.refresh(*model);
    QCoreApplication::processEvents();
    // The whole list is compared, so the seek must arrive exactly once, with its position, and
    // with no other command beside it.
    EXPECT_EQ(harness.commands, QStringList{QStringLiteral("seek 12.5")});
}
