#include "platform/SystemWindowMover.h"
#include "platform/WindowMover.h"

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
    const QPoint origin = window.pos();

    SystemWindowMover mover;
    mover.beginDrag(child, QPointF(150, 150));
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
    WindowMover::setApplication(&recording);
    WindowMover::application().beginDrag(nullptr, QPointF(1, 2));
    WindowMover::setApplication(nullptr);
    EXPECT_EQ(recording.count(vt::test::RecordingWindowMover::Kind::begin), 1);
    EXPECT_NE(dynamic_cast<SystemWindowMover*>(&WindowMover::application()), nullptr);
}
