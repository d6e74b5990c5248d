/*
 * Checks that ChangeCoalescer folds repeated schedule() calls into one handler call on a later
 * turn of the event loop, and that flush() makes a pending call at once. Each handler counts its
 * calls, and processEvents() stands for the turn.
 */
#include "core/ChangeCoalescer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace vt;

TEST(ChangeCoalescer, ManyNotificationsBeforeTheNextTurnGiveOneCall)
{
    int calls = 0;
    ChangeCoalescer coalescer([&] { ++calls; });
    coalescer.schedule();
    coalescer.schedule();
    coalescer.schedule();
    EXPECT_TRUE(coalescer.isPending());
    EXPECT_EQ(calls, 0) << "the handler waits for the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(coalescer.isPending());

    coalescer.schedule();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 2) << "a later notification is a new call";
}

TEST(ChangeCoalescer, FlushRunsNowAndTheQueuedTurnDoesNothingMore)
{
    int calls = 0;
    ChangeCoalescer coalescer([&] { ++calls; });
    coalescer.flush();
    EXPECT_EQ(calls, 0) << "nothing pending, nothing to run";
    coalescer.schedule();
    coalescer.flush();
    EXPECT_EQ(calls, 1);
    // Gives the turn queued by schedule() its chance to run; the count must stay at 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST(ChangeCoalescer, AHandlerThatSchedulesAgainRunsOnTheFollowingTurn)
{
    int calls = 0;
    ChangeCoalescer* self = nullptr;
    ChangeCoalescer coalescer([&] {
        if (++calls == 1) {
            self->schedule();
        }
    });
    // Set before the first schedule(), since the handler reaches the coalescer through this
    // pointer.
    self = &coalescer;
    coalescer.schedule();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 2);
}

TEST(ChangeCoalescer, DestroyedBeforeTheTurnNeverCalls)
{
    int calls = 0;
    {
        ChangeCoalescer coalescer([&] { ++calls; });
        coalescer.schedule();
    }
    // The coalescer is gone here with its call still pending.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}
