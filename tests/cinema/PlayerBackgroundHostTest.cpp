/*
 * Drives a PlayerBackgroundHost over a model built by the harness and checks both what it reads
 * and when it signals. The first half compares the values before any song with those after a
 * refresh that supplies a song and cover. The second half changes several settings in a row and
 * counts the change signals.
 */
#include "cinema/PlayerBackgroundHost.h"

#include "core/AppBrand.h"
#include "model/ModelHarness.h"

#include <gtest/gtest.h>

using namespace vt;
using vt::test::ModelHarness;
using vt::test::systemReport;

TEST(PlayerBackgroundHostTest, ReadsTheModelAndFoldsItsChangesIntoOne)
{
    ModelHarness h;
    auto model = h.make();
    PlayerBackgroundHost host(*model);
    int changes = 0;
    QObject::connect(&host, &BackgroundHost::changed, [&] { ++changes; });

    EXPECT_EQ(host.preferences().widgetBackground, WidgetBackground::dynamic);
    EXPECT_FALSE(host.hasSong());
    EXPECT_FALSE(host.isPlaying());
    EXPECT_EQ(host.solidArtworkColor(), AppBrand::electricBlue());
    EXPECT_EQ(host.palette(), AppBrand::palette());

    h.nowPlaying = systemReport(QStringLiteral("Song"), true, 50);
    QImage cover(16, 16, QImage::Format_RGB32);
    cover.fill(QColor(200, 30, 30));
    h.artworkAnswer = cover;
    h.refresh(*model);
    // Only a lower bound, since this part checks values; the exact count is tested below from a
    // counter reset to 0.
    EXPECT_GE(changes, 1);
    EXPECT_TRUE(host.hasSong());
    EXPECT_TRUE(host.isPlaying());
    EXPECT_TRUE(host.widgetVisible());
    h.settle();
    // Read only after settling, unlike the song and playing state above; the assert stops the test
    // before the next line dereferences an empty result.
    ASSERT_TRUE(host.artwork());
    EXPECT_EQ(host.artwork()->pixel(0, 0), cover.pixel(0, 0));

    // Several settings in one turn: one notification.
    changes = 0;
    model->setWidgetBackground(WidgetBackground::dynamicGlass);
    model->setDynamicGlassTone(DynamicGlassTone::colored);
    model->setDynamicBackgroundDim(0.4);
    model->setDynamicBackgroundSaturation(6);
    model->setBackgroundFrameRate(BackgroundFrameRate::fps120);
    // The setters return without a signal; settling then delivers one for all five, so the count
    // goes from 0 to 1.
    EXPECT_EQ(changes, 0);
    h.settle();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(host.preferences().widgetBackground, WidgetBackground::dynamicGlass);
    EXPECT_EQ(host.preferences().dynamicGlassTone, DynamicGlassTone::colored);
    EXPECT_DOUBLE_EQ(host.preferences().dynamicBackgroundDim, 0.4);
    EXPECT_DOUBLE_EQ(host.preferences().dynamicBackgroundSaturation, 6);
    EXPECT_EQ(host.preferences().backgroundFrameRate, BackgroundFrameRate::fps120);
}
