#include "artwork/NativeWarpPage.h"

#include "support/EventLoop.h"
#include "support/ManualFrameClock.h"

#include "artwork/WarpFrameBudget.h"
#include "core/Clock.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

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

// Measures every render at `step` seconds: each reading is that much after
// the one before.
class SteppingClock final : public Clock {
public:
    explicit SteppingClock(double step) : m_step(step) {}

    void setStep(double step) { m_step = step; }
    double now() const override { return m_now.fetch_add(m_step.load()); }
    QDateTime wallNow() const override { return {}; }
    std::unique_ptr<ClockTimer> schedule(double, std::function<void()>) override { return nullptr; }

private:
    std::atomic<double> m_step;
    mutable std::atomic<double> m_now{0};
};

struct Rig {
    ManualFrameClock clock{50};
    SteppingClock timing;
    NativeWarpPage page{clock, nullptr, &timing};
    int completed = 0;
    // Calls carried out before run() returned: frames drawn in the tick.
    int inlineCalls = 0;

    // Renders cost nothing measurable unless a test says otherwise.
    explicit Rig(double renderCost = 0) : timing(renderCost) { page.resize(QSize(160, 120)); }

    // Runs a call and waits until the page has carried it out.
    void call(const WarpPageCall& call)
    {
        const int target = ++m_sent;
        page.run(call, [this] { ++completed; });
        inlineCalls += completed >= target;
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

TEST(NativeWarpPageTest, FramesDrawnInTheTickAreTheWorkersFramesAtTheSameTimes)
{
    // One page whose frames fit the budget, one whose frames do not, given
    // the same calls at the same clock times.
    Rig inTick(WarpFrameBudget::budget / 100);
    Rig onWorker(WarpFrameBudget::budget * 2);
    QImage halves(64, 64, QImage::Format_RGB32);
    halves.fill(Qt::blue);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 32; ++x) {
            halves.setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    std::vector<std::pair<QImage, double>> frames[2];
    Rig* rigs[] = {&inTick, &onWorker};
    for (int i = 0; i < 2; ++i) {
        Rig& rig = *rigs[i];
        rig.call(WarpPageCall::setArtwork(halves));
        rig.call(WarpPageCall::setState(1.5, true));
        const int before = rig.inlineCalls;
        for (const double step : {1.0 / 60, 1.0 / 60, 0.4, 1.0 / 60}) {
            rig.frameAfter(step);
            frames[i].emplace_back(rig.page.frame(), rig.page.frameTime());
        }
        // A new cover fades in across the next frames; a resize, then a
        // still frame and a restart.
        rig.call(WarpPageCall::setArtwork(cover(QColor(20, 200, 60))));
        for (const double step : {0.25, 1.0 / 60, 0.5, 0.5}) {
            rig.frameAfter(step);
            frames[i].emplace_back(rig.page.frame(), rig.page.frameTime());
        }
        rig.page.resize(QSize(200, 100));
        // Carried out once a later call is.
        rig.call(WarpPageCall::setState(1.5, true));
        rig.frameAfter(1.0 / 60);
        frames[i].emplace_back(rig.page.frame(), rig.page.frameTime());
        rig.call(WarpPageCall::setState(1.5, false));
        rig.call(WarpPageCall::setState(1.5, true));
        rig.frameAfter(0.1);
        frames[i].emplace_back(rig.page.frame(), rig.page.frameTime());
        // Frames only: the other calls go to the worker on either page.
        EXPECT_EQ(rig.inlineCalls - before, i == 0 ? 10 : 0);
    }
    ASSERT_EQ(frames[0].size(), frames[1].size());
    for (size_t f = 0; f < frames[0].size(); ++f) {
        EXPECT_EQ(frames[0][f].second, frames[1][f].second) << f;
        EXPECT_TRUE(frames[0][f].first == frames[1][f].first) << "frame " << f << " differs";
    }
    EXPECT_EQ(frames[0].back().first.size(), QSize(50, 25));
}

TEST(NativeWarpPageTest, FramesGoToTheWorkerWhileTheyWouldHoldTheTickTooLong)
{
    Rig rig(WarpFrameBudget::budget / 100);
    rig.call(WarpPageCall::setArtwork(cover(QColor(200, 0, 0))));
    rig.call(WarpPageCall::setState(1.5, true));
    const auto drawnInTick = [&rig] {
        const int before = rig.inlineCalls;
        rig.frameAfter(1.0 / 60);
        return rig.inlineCalls > before;
    };
    EXPECT_TRUE(drawnInTick());

    // One slow frame holds the tick once; the next ones go to the worker.
    rig.timing.setStep(WarpFrameBudget::budget * 3);
    EXPECT_TRUE(drawnInTick());
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(drawnInTick()) << i;
    }

    // Cheap again: back in the tick once the average has come down.
    rig.timing.setStep(WarpFrameBudget::budget / 100);
    int onWorker = 0;
    while (!drawnInTick() && onWorker < 100) {
        ++onWorker;
    }
    EXPECT_GT(onWorker, 1) << "the average, not one frame, brings frames back";
    EXPECT_LT(onWorker, 100);
    EXPECT_TRUE(drawnInTick());

    // A window so large that a frame at the same cost per pixel would not
    // fit goes to the worker at once.
    rig.page.resize(QSize(160, 120) * 40);
    rig.call(WarpPageCall::setState(1.5, true));
    EXPECT_FALSE(drawnInTick());
}
