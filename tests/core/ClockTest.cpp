/*
 * Checks sleeping, timers and wall time, mostly on a ManualClock whose time moves only when a test
 * advances it, and once on the system clock. The sleep tests start a coroutine, drop its task and
 * watch an int for the outcome.
 */
#include "core/Clock.h"
#include "core/CancelToken.h"
#include "core/UserError.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

using namespace vt;

namespace {

// Leaves state at 0 while asleep, then sets 1 for a sleep that ran out or 2 for a cancelled one.
// The clock and state must outlive the coroutine, which holds them by reference and pointer.
QCoro::Task<void> sleepThenMark(Clock& clock, double seconds, CancelToken token, int* state)
{
    try {
        co_await clock.sleep(seconds, token);
        *state = 1;
    } catch (const Cancelled&) {
        *state = 2;
    }
}

} // namespace

TEST(ClockTest, ManualSleepEndsWhenTheClockReachesIt)
{
    test::ManualClock clock;
    int state = 0;
    sleepThenMark(clock, 0.5, {}, &state);
    clock.advance(0.49);
    EXPECT_EQ(state, 0);
    clock.advance(0.01);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(ClockTest, CancelEndsASleepAtOnce)
{
    test::ManualClock clock;
    CancelToken token;
    int state = 0;
    sleepThenMark(clock, 100, token, &state);
    token.cancel();
    EXPECT_TRUE(test::pumpUntil([&] { return state != 0; }));
    EXPECT_EQ(state, 2);
    EXPECT_TRUE(token.isCancelled());
}

TEST(ClockTest, TimersFireInOrderAtTheirDueTimes)
{
    test::ManualClock clock(0);
    std::vector<double> fired;
    auto late = clock.schedule(3, [&] { fired.push_back(clock.now()); });
    auto early = clock.schedule(1, [&] { fired.push_back(clock.now()); });
    auto dropped = clock.schedule(2, [&] { fired.push_back(-1); });
    // Letting go of the handle cancels the timer, so -1 must not show up. The others record now(),
    // which shows that they ran at 1 and 3 and not at the final 5.
    dropped.reset();
    clock.advance(5);
    EXPECT_EQ(fired, (std::vector<double>{1, 3}));
    EXPECT_DOUBLE_EQ(clock.now(), 5);
}

TEST(ClockTest, WallStepsLeaveTheMonotonicClockAlone)
{
    test::ManualClock clock(10);
    const QDateTime wall = clock.wallNow();
    clock.stepWall(-3600);
    EXPECT_DOUBLE_EQ(clock.now(), 10);
    EXPECT_EQ(clock.wallNow(), wall.addSecs(-3600));
    clock.advance(2);
    // Wall time keeps its step and moves on with the clock: -3600 + 2 = -3598.
    EXPECT_EQ(clock.wallNow(), wall.addSecs(-3598));
}

TEST(ClockTest, SystemSleepReallyWaits)
{
    int state = 0;
    sleepThenMark(Clock::system(), 0.01, {}, &state);
    EXPECT_TRUE(test::pumpUntil([&] { return state != 0; }, 5000));
    EXPECT_EQ(state, 1);
}
