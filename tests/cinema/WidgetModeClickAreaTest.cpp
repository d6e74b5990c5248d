/*
 * Checks how a press on the click area turns into either a click or a window drag. Synthetic mouse
 * events go in through send(), and the results are read from a click counter and a mover that
 * records its calls. Movement up to 4 points from the press stays a click; beyond that the window
 * is dragged and the release no longer counts as a click.
 */
#include "cinema/WidgetModeClickArea.h"

#include "support/RecordingWindowMover.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::RecordingWindowMover;
using Kind = RecordingWindowMover::Kind;

namespace {

void send(QWidget* target, QEvent::Type type, QPointF local, Qt::MouseButton button = Qt::LeftButton)
{
    // The event bypasses the window system, so the local, window and global positions have to be
    // worked out here.
    const QPointF scene = target->mapTo(target->window(), local);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, scene, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A child that takes no presses, as the lyric column does where there is no line.
class Passive : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Qt passes an ignored mouse event on to the parent widget, here the click area.
    void mousePressEvent(QMouseEvent* event) override { event->ignore(); }
};

struct Rig {
    QWidget window;
    RecordingWindowMover mover;
    int clicks = 0;
    // The window owns the area as its child. It is created last because its initialiser uses the
    // counter, the window and the mover.
    WidgetModeClickArea* area = new WidgetModeClickArea([this] { ++clicks; }, &window, &mover);

    Rig()
    {
        window.resize(300, 200);
        area->setGeometry(0, 0, 300, 200);
    }
    // Press at (100, 100), move by `distance` to the right, release.
    void press(double distance)
    {
        send(area, QEvent::MouseButtonPress, {100, 100});
        send(area, QEvent::MouseMove, {100 + distance, 100});
        send(area, QEvent::MouseButtonRelease, {100 + distance, 100});
    }
};

} // namespace

TEST(WidgetModeClickAreaTest, SmallMovementIsAClick)
{
    for (double distance : {0.0, 3.0, 4.0}) {
        Rig rig;
        rig.press(distance);
        EXPECT_EQ(rig.clicks, 1) << distance;
        EXPECT_TRUE(rig.mover.calls.empty()) << distance;
    }
}

TEST(WidgetModeClickAreaTest, MovementPastFourPointsDragsTheWindowInstead)
{
    Rig rig;
    send(rig.area, QEvent::MouseButtonPress, {100, 100});
    // From (100, 100) this is sqrt(4 + 9), about 3.6; the next move to (105, 100) is 5, past the
    // limit.
    send(rig.area, QEvent::MouseMove, {102, 103});
    EXPECT_TRUE(rig.mover.calls.empty()) << "3.6 points is not yet a drag";
    send(rig.area, QEvent::MouseMove, {105, 100});
    ASSERT_EQ(rig.mover.count(Kind::begin), 1);
    EXPECT_EQ(rig.mover.calls[0].window, &rig.window);
    EXPECT_TRUE(rig.area->dragging());
    send(rig.area, QEvent::MouseMove, {140, 120});
    // The move that crossed the limit produced begin alone, so the count is 1 and not 2.
    EXPECT_EQ(rig.mover.count(Kind::dragTo), 1);
    send(rig.area, QEvent::MouseButtonRelease, {140, 120});
    EXPECT_EQ(rig.mover.count(Kind::end), 1);
    EXPECT_EQ(rig.clicks, 0);

    // The next press starts afresh.
    rig.press(1);
    EXPECT_EQ(rig.clicks, 1);
}

TEST(WidgetModeClickAreaTest, ReleaseWithoutAPressDoesNothing)
{
    Rig rig;
    send(rig.area, QEvent::MouseMove, {150, 150});
    send(rig.area, QEvent::MouseButtonRelease, {150, 150});
    send(rig.area, QEvent::MouseButtonPress, {100, 100}, Qt::RightButton);
    send(rig.area, QEvent::MouseButtonRelease, {100, 100}, Qt::RightButton);
    EXPECT_EQ(rig.clicks, 0);
    EXPECT_TRUE(rig.mover.calls.empty());
}

TEST(WidgetModeClickAreaTest, PressesAChildIgnoresReachTheArea)
{
    Rig rig;
    auto* column = new Passive(rig.area);
    column->setGeometry(50, 50, 200, 100);
    send(column, QEvent::MouseButtonPress, {10, 10});
    // (10, 10) in the column is (60, 60) in the area, so press and release happen at the same
    // spot.
    send(rig.area, QEvent::MouseButtonRelease, {60, 60});
    EXPECT_EQ(rig.clicks, 1);
}
