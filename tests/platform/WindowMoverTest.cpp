/*
 * Drives the movers and the drag gesture without real mouse input, by handing them made-up pointer
 * positions. One part moves real widgets on the offscreen platform and compares their positions,
 * another swaps the mover shared by the application, and the last feeds presses, moves and
 * releases to a gesture whose mover records what it is told. A gesture calls its mover once its
 * threshold is reached, so the recorded begin and end calls show whether a drag took place.
 */
#include "platform/WindowMover.h"
#include "platform/SystemWindowMover.h"
#include "platform/WindowDragGesture.h"

#include "support/EventLoop.h"
#include "support/RecordingWindowMover.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace vt;

TEST(SystemWindowMover, MovesTheWindowByThePointersMovementWhereNoSystemMoveIsOffered)
{
    // The offscreen platform declines startSystemMove(), as some window
    // managers do, so the mover follows the pointer itself.
    QWidget window;
    window.setGeometry(100, 120, 200, 100);
    auto* child = new QWidget(&window);
    window.show();
    ASSERT_TRUE(vt::test::pumpUntil([&] { return window.isVisible(); }));
    // Expected places are counted from where the window stands once shown, not from the geometry
    // asked for.
    const QPoint origin = window.pos();

    SystemWindowMover mover;
    mover.beginDrag(child, QPointF(150, 150));
    // The movement is (20.4, -10) from the start of the drag and lands as whole pixels, (20, -10).
    mover.dragTo(child, QPointF(170.4, 140));
    EXPECT_EQ(window.pos(), origin + QPoint(20, -10)) << "the whole window moves, not the child";
    mover.endDrag(child);
    mover.dragTo(child, QPointF(300, 300));
    EXPECT_EQ(window.pos(), origin + QPoint(20, -10)) << "nothing moves after the drag ended";

    QWidget other;
    other.setGeometry(10, 10, 50, 50);
    mover.beginDrag(&window, QPointF(0, 0));
    mover.dragTo(&other, QPointF(40, 40));
    EXPECT_EQ(other.pos(), QPoint(10, 10)) << "only the window being dragged follows";
}

TEST(WindowMover, TheApplicationMoverIsTheInstalledOneOrTheSystems)
{
    EXPECT_NE(dynamic_cast<SystemWindowMover*>(&WindowMover::application()), nullptr);
    vt::test::RecordingWindowMover recording;
    // The recorder is a local object, so it must be uninstalled again before this test returns.
    WindowMover::setApplication(&recording);
    WindowMover::application().beginDrag(nullptr, QPointF(1, 2));
    WindowMover::setApplication(nullptr);
    EXPECT_EQ(recording.count(vt::test::RecordingWindowMover::Kind::begin), 1);
    EXPECT_NE(dynamic_cast<SystemWindowMover*>(&WindowMover::application()), nullptr);
}

TEST(WindowDragGesture, EachCallerKeepsItsThresholdAndWhetherReachingItDrags)
{
    using Reach = WindowDragGesture::Reach;
    using Kind = vt::test::RecordingWindowMover::Kind;
    struct Case {
        Reach reach;
        double distance;
        bool drags;
    };
    // With a threshold of 4, the two kinds of reach differ only at exactly 4: beyond needs more,
    // atLeast is satisfied.
    const Case cases[] = {
        {Reach::beyond, 3.9, false},  {Reach::beyond, 4, false}, {Reach::beyond, 4.1, true},
        {Reach::atLeast, 3.9, false}, {Reach::atLeast, 4, true}, {Reach::atLeast, 4.1, true},
    };
    for (const Case& c : cases) {
        const QPointF down(10, 10);
        const QPointF at = down + QPointF(0, c.distance);
        const auto trace = ::testing::Message() << (c.reach == Reach::beyond ? "beyond " : "at least ") << c.distance;

        // The pointer moves there, then the button comes up.
        vt::test::RecordingWindowMover mover;
        WindowDragGesture gesture(mover, 4, c.reach);
        gesture.press(down);
        // The third argument lies over 140 from the press even for 3.9, so the table holds only if
        // the distance is taken from the second.
        gesture.move(nullptr, at, at + QPointF(100, 100), true);
        EXPECT_EQ(gesture.dragging(), c.drags) << trace;
        // The result of release is true for a click, the opposite of having dragged.
        EXPECT_EQ(gesture.release(nullptr, at), !c.drags) << trace;
        EXPECT_EQ(mover.count(Kind::begin), c.drags ? 1 : 0) << trace;
        EXPECT_EQ(mover.count(Kind::end), c.drags ? 1 : 0) << trace;
        EXPECT_FALSE(gesture.pressed()) << trace;

        // A release that far off with no move in between is no click either.
        vt::test::RecordingWindowMover still;
        WindowDragGesture jump(still, 4, c.reach);
        jump.press(down);
        EXPECT_EQ(jump.release(nullptr, at), !c.drags) << trace;
        EXPECT_TRUE(still.calls.empty()) << trace;
    }

    // A move without the button held, or with no press, drags nothing.
    vt::test::RecordingWindowMover mover;
    WindowDragGesture gesture(mover, 4, Reach::atLeast);
    gesture.move(nullptr, QPointF(50, 50), QPointF(50, 50), true);
    gesture.press(QPointF(0, 0));
    gesture.move(nullptr, QPointF(50, 50), QPointF(50, 50), false);
    EXPECT_FALSE(gesture.dragging());
    EXPECT_TRUE(mover.calls.empty());
    // No drag began, yet the release is about 70 from the press, so it is no click.
    EXPECT_FALSE(gesture.release(nullptr, QPointF(50, 50)));
}
