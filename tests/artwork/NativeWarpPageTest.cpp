#include "artwork/NativeWarpPage.h"

#include "support/EventLoop.h"
#include "support/ManualFrameClock.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::ManualFrameClock;
using vt::test::pumpUntil;

namespace {

QImage cover(QColor colour)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

struct Rig {
    ManualFrameClock clock{50};
    NativeWarpPage page{clock};
    int completed = 0;

    Rig() { page.resize(QSize(160, 120)); }

    // Runs a call and waits until the page has carried it out.
    void call(const WarpPageCall& call)
    {
        const int target = ++m_sent;
        page.run(call, [this] { ++completed; });
        EXPECT_TRUE(pumpUntil([&] { return completed >= target; }));
    }
    void frameAfter(double seconds)
    {
        clock.advance(seconds);
        call(WarpPageCall::renderBackgroundFrame());
    }
    QRgb middle() const { return page.frame().pixel(20, 15); }

private:
    int m_sent = 0;
};

} // namespace

TEST(NativeWarpPageTest, ReportsLoadedOnTheNextTurn)
{
    ManualFrameClock clock;
    NativeWarpPage page(clock);
    int loaded = 0;
    QObject::connect(&page, &WarpPage::loaded, [&] { ++loaded; });
    EXPECT_EQ(loaded, 0);
    EXPECT_TRUE(pumpUntil([&] { return loaded == 1; }));
}

TEST(NativeWarpPageTest, StillPageShowsANewCoverAtOnce)
{
    Rig rig;
    rig.call(WarpPageCall::setArtwork(cover(QColor(200, 0, 0))));
    ASSERT_TRUE(rig.page.hasFrame());
    EXPECT_EQ(rig.page.frame().size(), QSize(40, 30));
    EXPECT_NEAR(qRed(rig.middle()), 200, 4);
    rig.call(WarpPageCall::setArtwork(cover(QColor(0, 0, 200))));
    EXPECT_NEAR(qBlue(rig.middle()), 200, 4);
}

TEST(NativeWarpPageTest, RunningPageCrossFadesBetweenCoversOverOneSecond)
{
    Rig rig;
    rig.call(WarpPageCall::setArtwork(cover(QColor(200, 0, 0))));
    rig.call(WarpPageCall::setState(1.5, true));
    rig.frameAfter(0.1);
    EXPECT_NEAR(qRed(rig.middle()), 200, 4);

    rig.call(WarpPageCall::setArtwork(cover(QColor(0, 0, 200))));
    EXPECT_NEAR(qRed(rig.middle()), 200, 4) << "the fade starts from the old cover";
    rig.frameAfter(0.5);
    EXPECT_NEAR(qRed(rig.middle()), 100, 6);
    EXPECT_NEAR(qBlue(rig.middle()), 100, 6);
    rig.frameAfter(0.25);
    EXPECT_NEAR(qBlue(rig.middle()), 150, 6);
    rig.frameAfter(0.5);
    EXPECT_NEAR(qBlue(rig.middle()), 200, 4);
    EXPECT_NEAR(qRed(rig.middle()), 0, 4);
}

TEST(NativeWarpPageTest, TimeStandsStillWhilePausedAndResumesWithoutAJump)
{
    QImage halves(64, 64, QImage::Format_RGB32);
    halves.fill(Qt::blue);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 32; ++x) {
            halves.setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    Rig rig;
    rig.call(WarpPageCall::setArtwork(halves));
    rig.call(WarpPageCall::setState(1.5, true));
    rig.frameAfter(0.5);
    rig.frameAfter(1.5);
    EXPECT_DOUBLE_EQ(rig.page.frameTime(), 2.0);

    rig.call(WarpPageCall::setState(1.5, false));
    const QImage still = rig.page.frame();
    int frames = 0;
    QObject::connect(&rig.page, &NativeWarpPage::frameReady, [&] { ++frames; });
    rig.frameAfter(3);
    rig.frameAfter(3);
    EXPECT_DOUBLE_EQ(rig.page.frameTime(), 2.0);
    EXPECT_EQ(rig.page.frame(), still);
    pumpUntil([] { return false; }, 20);
    EXPECT_EQ(frames, 0) << "a paused page draws no frames";

    // Resuming counts from the restart, not from the last frame before the pause.
    rig.call(WarpPageCall::setState(1.5, true));
    rig.frameAfter(0.25);
    EXPECT_DOUBLE_EQ(rig.page.frameTime(), 2.25);
    EXPECT_NE(rig.page.frame(), still);
}

TEST(NativeWarpPageTest, SaturationAppliesToTheShownCoverAndDisposeClears)
{
    Rig rig;
    rig.call(WarpPageCall::setArtwork(cover(QColor(150, 120, 120))));
    const QRgb plain = rig.middle();
    rig.call(WarpPageCall::setState(3.0, false));
    const QRgb vivid = rig.middle();
    EXPECT_GT(qRed(vivid) - qBlue(vivid), qRed(plain) - qBlue(plain) + 20);

    rig.call(WarpPageCall::disposeBackground());
    EXPECT_FALSE(rig.page.hasFrame());
    rig.frameAfter(1);
    EXPECT_FALSE(rig.page.hasFrame());
}
