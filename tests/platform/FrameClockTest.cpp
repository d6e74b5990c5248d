/*
 * Tests a frame clock that gives its subscribers one time value per frame and runs only while one
 * of them is active. A subscription starts out inactive, setActive switches its callback on and
 * off, and destroying it withdraws it from the clock. With ManualFrameClock each advance() is one
 * frame delivered on the spot, so those tests need no event loop. ScreenFrameClock is tested in
 * real time by pumping the event loop until enough frames have come.
 */
#include "platform/FrameClock.h"
#include "platform/ScreenFrameClock.h"

#include "support/EventLoop.h"
#include "support/ManualFrameClock.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace vt;
using vt::test::ManualFrameClock;

TEST(FrameClock, IdleUntilASubscriptionIsActiveAndAgainAfterwards)
{
    ManualFrameClock clock;
    std::vector<bool> ticking;
    QObject::connect(&clock, &FrameClock::tickingChanged, [&](bool on) { ticking.push_back(on); });
    std::vector<double> times;
    auto subscription = clock.subscribe([&](double time) { times.push_back(time); });

    clock.advance(0.016);
    EXPECT_FALSE(clock.isTicking());
    EXPECT_EQ(clock.frameCount(), 0) << "a subscriber that does not animate costs no frames";

    subscription->setActive(true);
    EXPECT_TRUE(clock.isTicking());
    clock.advance(0.016);
    clock.advance(0.016);
    ASSERT_EQ(times.size(), 2u);
    // The callback is given the clock's own time of that frame, so it must equal now() as long as
    // the clock has not moved on.
    EXPECT_DOUBLE_EQ(times[1], clock.now());

    subscription->setActive(false);
    clock.advance(0.016);
    EXPECT_EQ(times.size(), 2u);
    EXPECT_FALSE(clock.isTicking());
    // One signal for the start and one for the stop: frames in between must not send any.
    EXPECT_EQ(ticking, (std::vector<bool>{true, false}));
}

TEST(FrameClock, EveryActiveSubscriberGetsTheSameFrameTime)
{
    ManualFrameClock clock;
    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> idle;
    auto a = clock.subscribe([&](double time) { first.push_back(time); });
    auto b = clock.subscribe([&](double time) { second.push_back(time); });
    auto c = clock.subscribe([&](double time) { idle.push_back(time); });
    a->setActive(true);
    b->setActive(true);
    clock.advance(0.02);
    // Comparing whole vectors checks the number of ticks as well as their times.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(idle.empty());

    // The subscription is destroyed while still active, so its destructor has to take back its
    // share in keeping the clock running.
    a.reset();
    EXPECT_TRUE(clock.isTicking()) << "one active subscriber left";
    b.reset();
    EXPECT_FALSE(clock.isTicking()) << "destroying the last active subscription stops the clock";
}

TEST(FrameClock, AMaximumRateSkipsFramesForThatSubscriberOnly)
{
    struct Case {
        double refresh;
        double rate;
        double jitter;
        int expectedAtMost;
        int expectedAtLeast;
    };
    // A rate of 0 means no limit, and a rate above the refresh rate leaves every frame in. 144 Hz
    // does not divide evenly by 30 (144 / 30 = 4.8 frames), hence the allowance of one tick.
    const Case cases[] = {
        {60, 30, 0, 30, 30}, {60, 30, 0.003, 30, 28}, {144, 30, 0, 30, 29}, {60, 0, 0, 60, 60}, {60, 120, 0, 60, 60},
    };
    for (const Case& c : cases) {
        ManualFrameClock clock;
        clock.setRefreshRate(c.refresh);
        int limited = 0;
        int full = 0;
        auto slow = clock.subscribe([&](double) { ++limited; });
        auto fast = clock.subscribe([&](double) { ++full; });
        slow->setMaximumRate(c.rate);
        slow->setActive(true);
        fast->setActive(true);
        // One second of frames, alternately early and late by the jitter.
        const int frames = int(c.refresh);
        for (int i = 0; i < frames; ++i) {
            // At 60 Hz with a jitter of 0.003 the steps alternate between about 0.0137 s and
            // 0.0197 s, so each pair still adds up to 1/30 s.
            clock.advance(1.0 / c.refresh + (i % 2 ? c.jitter : -c.jitter));
        }
        EXPECT_LE(limited, c.expectedAtMost) << c.refresh << " Hz at " << c.rate;
        EXPECT_GE(limited, c.expectedAtLeast) << c.refresh << " Hz at " << c.rate;
        EXPECT_EQ(full, frames);
    }
}

TEST(FrameClock, ASubscriberMayStopOrDropAnotherInsideATick)
{
    ManualFrameClock clock;
    // Declared before the first subscription because that callback captures it by reference; it
    // stays empty until the second subscribe call.
    std::unique_ptr<FrameClockSubscription> second;
    int secondTicks = 0;
    auto first = clock.subscribe([&](double) { second.reset(); });
    second = clock.subscribe([&](double) { ++secondTicks; });
    first->setActive(true);
    second->setActive(true);
    clock.advance(0.016);
    // The first subscriber destroys the second within the same frame, so the clock must not call
    // an entry that went away during its pass.
    EXPECT_EQ(secondTicks, 0);
    first->setActive(false);
    EXPECT_FALSE(clock.isTicking());
}

TEST(FrameClock, ASubscriptionMayOutliveItsClock)
{
    auto clock = std::make_unique<ManualFrameClock>();
    auto subscription = clock->subscribe([](double) {});
    subscription->setActive(true);
    // The clock goes first, with the subscription still active; both later calls must cope without
    // it.
    clock.reset();
    subscription->setActive(false);
    subscription.reset();
}

TEST(FrameClock, TheApplicationClockIsTheInstalledOneOrTheScreens)
{
    FrameClock& screen = FrameClock::application();
    EXPECT_NE(dynamic_cast<ScreenFrameClock*>(&screen), nullptr);
    ManualFrameClock manual;
    FrameClock::setApplication(&manual);
    EXPECT_EQ(&FrameClock::application(), &manual);
    // Null brings back the very same screen clock. This has to happen before the local clock goes
    // out of scope, because it was installed by pointer.
    FrameClock::setApplication(nullptr);
    EXPECT_EQ(&FrameClock::application(), &screen);
}

TEST(ScreenFrameClock, TicksAtTheScreensPaceOnlyWhileActive)
{
    ScreenFrameClock clock;
    EXPECT_GE(clock.refreshRate(), 1.0);
    std::vector<double> times;
    auto subscription = clock.subscribe([&](double time) { times.push_back(time); });
    QElapsedTimer elapsed;
    // Started before the subscription becomes active, so that the measured span covers all six
    // frames. At 60 Hz the lower bound is 83 - 5 = 78 ms.
    elapsed.start();
    subscription->setActive(true);
    ASSERT_TRUE(vt::test::pumpUntil([&] { return times.size() >= 6; }, 5000));
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GT(times[i], times[i - 1]);
    }
    // Six frames cannot come faster than five frame periods, less timer slack.
    EXPECT_GE(elapsed.elapsed(), qint64(5 * 1000 / clock.refreshRate()) - 5);

    subscription->setActive(false);
    const size_t stopped = times.size();
    // The condition never holds, so this pumps for the whole wait and gives a stray frame time to
    // arrive.
    vt::test::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(times.size(), stopped) << "no frames while nothing animates";
}
