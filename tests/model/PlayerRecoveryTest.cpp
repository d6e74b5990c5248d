/*
 * Checks when a player model reads its player and loads its media again after the network returns
 * or the machine wakes. The tests emit the signals of PowerEvents and NetworkMonitor by hand,
 * PlayerRecovery carries them to the model, and the harness counts the passes, lyrics loads and
 * artwork loads that follow. Most checks compare a count taken before a signal with the count
 * after h.settle(), which lets the started work finish first.
 */
#include "ModelHarness.h"

#include "model/PlayerRecovery.h"
#include "platform/NetworkMonitor.h"
#include "platform/PowerEvents.h"

#include <gtest/gtest.h>

using namespace vt;
using vt::test::ModelHarness;
using vt::test::systemReport;

namespace {

QImage cover()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
}

} // namespace

// The policy answers true only for an online report that follows an offline one. With true, true,
// false, true, true only the fourth recovers. A first report of false also counts as being
// offline, so the next true recovers.
TEST(PlayerRecoveryTest, NetworkPolicyRecoversOnlyOnAReturn)
{
    NetworkRecoveryPolicy policy;
    EXPECT_FALSE(policy.update(true)) << "the first report is only recorded";
    EXPECT_FALSE(policy.update(true));
    EXPECT_FALSE(policy.update(false));
    EXPECT_TRUE(policy.update(true));
    EXPECT_FALSE(policy.update(true));
    NetworkRecoveryPolicy offlineFirst;
    EXPECT_FALSE(offlineFirst.update(false));
    EXPECT_TRUE(offlineFirst.update(true));
}

TEST(PlayerRecoveryTest, NetworkReturnRunsOnePassAndReloadsMissingArtwork)
{
    ModelHarness h;
    h.nowPlaying = systemReport(QStringLiteral("Song"));
    auto model = h.make();
    PowerEvents power;
    NetworkMonitor network;
    PlayerRecovery recovery(*model, &power, &network);
    h.refresh(*model);
    h.advance(10); // the artwork load gives up after its retries
    ASSERT_FALSE(model->artwork());
    // The first refresh has already run a pass and several artwork attempts, so later checks count
    // from here rather than from zero.
    const int passes = h.passes;
    const int artworkLoads = h.artworkLoads;

    emit network.pathChanged(true);
    h.settle();
    EXPECT_EQ(h.passes, passes) << "start-up online: recorded only";
    emit network.pathChanged(false);
    h.settle();
    EXPECT_EQ(h.passes, passes) << "going offline does nothing";

    // The cover becomes available only now, so the load started by the network's return is the one
    // that can succeed.
    h.artworkAnswer = cover();
    emit network.pathChanged(true);
    h.settle();
    EXPECT_EQ(h.passes, passes + 1);
    EXPECT_EQ(h.artworkLoads, artworkLoads + 1);
    EXPECT_TRUE(model->artwork());

    emit network.pathChanged(true);
    h.settle();
    EXPECT_EQ(h.passes, passes + 1) << "two online reports in a row recover nothing";
}

TEST(PlayerRecoveryTest, SleepFreezesTheClockAndWakeRecovers)
{
    ModelHarness h;
    h.nowPlaying = systemReport(QStringLiteral("Song"), true, 30);
    h.artworkAnswer = cover();
    auto model = h.make();
    PowerEvents power;
    // Recovery also works with one source only; here there is no network monitor.
    PlayerRecovery recovery(*model, &power, nullptr);
    h.refresh(*model);
    ASSERT_TRUE(model->playbackClock().playing);
    ASSERT_EQ(model->presentation(), PlaybackPresentation::ready());
    // A ready song without lyric lines is the precondition for the extra lyrics load expected
    // after waking.
    ASSERT_TRUE(model->lyrics().lines.isEmpty());
    const int lyricsLoads = h.lyricsLoads;
    const int artworkLoads = h.artworkLoads;

    h.clock.advance(2);
    emit power.willSleep();
    EXPECT_TRUE(model->sleeping());
    EXPECT_FALSE(model->isPlaying());
    EXPECT_FALSE(model->playbackClock().playing);
    // The song was read at 30 and the clock then moved 2 seconds, so the frozen anchor is 30 + 2 =
    // 32.
    EXPECT_DOUBLE_EQ(model->playbackClock().anchor, 32);
    EXPECT_DOUBLE_EQ(model->playbackClock().sampledAt, h.clock.now());
    EXPECT_TRUE(model->needsClockReset());

    const int passes = h.passes;
    h.refresh(*model);
    EXPECT_EQ(h.passes, passes) << "no pass reads a player during sleep";

    // The new position is far from the frozen 32, so reading 95 after waking proves that the clock
    // was anchored from a fresh pass.
    h.nowPlaying->position = 95;
    emit power.didWake();
    h.settle();
    EXPECT_FALSE(model->sleeping());
    EXPECT_EQ(h.passes, passes + 1) << "one pass at once";
    EXPECT_TRUE(model->isPlaying());
    EXPECT_DOUBLE_EQ(model->interpolatedPosition(h.clock.now()), 95) << "re-anchored after sleep";
    EXPECT_EQ(h.lyricsLoads, lyricsLoads + 1) << "ready without a line: the lyrics load again";
    EXPECT_EQ(h.artworkLoads, artworkLoads) << "the artwork is on screen";
}

// The harness has no song set, so waking still runs its one pass, but there is nothing to load
// lyrics or artwork for.
TEST(PlayerRecoveryTest, RecoveryWithoutASongStartsNoLoad)
{
    ModelHarness h;
    auto model = h.make();
    model->prepareForSleep();
    vt::test::await(model->recoverPlayback());
    h.settle();
    EXPECT_FALSE(model->sleeping());
    EXPECT_EQ(h.passes, 1);
    EXPECT_EQ(h.lyricsLoads, 0);
    EXPECT_EQ(h.artworkLoads, 0);
}

TEST(PlayerRecoveryTest, DestroyedRecoveryStopsObserving)
{
    ModelHarness h;
    auto model = h.make();
    PowerEvents power;
    NetworkMonitor network;
    {
        // Recovery ends with this block while the model and both signal sources live on, so a
        // connection left behind would show up as a sleeping model or a pass.
        PlayerRecovery recovery(*model, &power, &network);
    }
    emit power.willSleep();
    emit network.pathChanged(false);
    emit network.pathChanged(true);
    h.settle();
    EXPECT_FALSE(model->sleeping());
    EXPECT_EQ(h.passes, 0);

    // And the model going first leaves the recovery harmless.
    PlayerRecovery orphan(*model, &power, &network);
    // The order matters: the model goes while orphan is still connected, so each signal below
    // reaches a recovery whose model no longer exists.
    model.reset();
    emit power.willSleep();
    emit power.didWake();
    emit network.pathChanged(false);
    emit network.pathChanged(true);
    h.settle();
    EXPECT_EQ(h.passes, 0);
}
