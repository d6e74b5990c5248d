#include "platform/FrameAlignedRepaints.h"

#include "support/EventLoop.h"
#include "support/ManualFrameClock.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::ManualFrameClock;

namespace {

// A window that counts its paints.
class CountingWindow final : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Lets every posted event run, without waiting for anything real.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

TEST(FrameAlignedRepaints, AnUpdateBetweenTicksWaitsForTheNextTickAndPaintsWithIt)
{
    ManualFrameClock clock;
    CountingWindow window;
    window.resize(200, 120);
    new FrameAlignedRepaints(&window, clock);
    window.show();
    ASSERT_TRUE(test::pumpUntil([&] { return window.paints > 0; }));
    settle();

    // The frame's own repaint: painted at once.
    auto animation = clock.subscribe([&](double) { window.update(); });
    animation->setActive(true);
    int before = window.paints;
    clock.advance(1.0 / 60);
    settle();
    EXPECT_EQ(window.paints, before + 1);

    // A model change after the frame's paint waits for the next tick.
    before = window.paints;
    window.update(QRect(10, 10, 20, 20));
    settle();
    EXPECT_EQ(window.paints, before) << "a second paint and flush in the same frame";
    clock.advance(1.0 / 60);
    settle();
    EXPECT_EQ(window.paints, before + 1) << "the change is painted with the next frame, once";

    // Idle, every update goes out at once, and one held when the clock
    // stops is not lost.
    window.update();
    animation->setActive(false);
    settle();
    EXPECT_EQ(window.paints, before + 2);
    window.update();
    settle();
    EXPECT_EQ(window.paints, before + 3);
}
