/*
 * Sends hand-made mouse events to a lyric row's pointer area and checks whether a press ends as a
 * click, a window drag or nothing. A shared fixture places the row in a narrower parent inside a
 * real shown window, counts activations and hover changes, and records the calls made to the
 * window mover. Gestures are written as a press, optional moves and a release, in the row's own
 * coordinates.
 */
#include "lyricview/LyricPointerArea.h"

#include "support/EventLoop.h"
#include "support/RecordingWindowMover.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vt;
using namespace vt::test;
using Kind = RecordingWindowMover::Kind;

namespace {

struct Area {
    QWidget window;
    // The clip and the area belong to their Qt parents and are deleted along with the window, so
    // nothing here deletes them.
    QWidget* clip = new QWidget(&window);
    RecordingWindowMover mover;
    LyricPointerArea* area = new LyricPointerArea(clip, &mover);
    int activations = 0;
    std::vector<bool> hovers;

    Area()
    {
        window.resize(300, 200);
        // The row is 200 points wide, but its parent shows only 150 of them.
        clip->setGeometry(0, 0, 150, 200);
        area->setGeometry(0, 50, 200, 40);
        area->setActivate([this] { ++activations; });
        area->setHover([this](bool on) { hovers.push_back(on); });
        window.show();
        // Waits up to two seconds for the window to be exposed, so that the events are sent to a
        // row that is really on screen.
        pumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 2000);
    }

    // Delivers the event straight to the area, without Qt's search for the widget under the
    // pointer. That is how a press beyond the clipped edge can still reach the row. The buttons
    // are those still held after the event, hence none for a release.
    void send(QEvent::Type type, QPointF local, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        const QPointF scene = area->mapTo(&window, local);
        QMouseEvent event(type, local, scene, area->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(area, &event);
    }

    void press(QPointF at) { send(QEvent::MouseButtonPress, at); }
    void move(QPointF to) { send(QEvent::MouseMove, to); }
    void release(QPointF at) { send(QEvent::MouseButtonRelease, at, Qt::NoButton); }
};

} // namespace

TEST(LyricPointerArea, APressBecomesAClickOrAWindowDragAtFourPoints)
{
    struct Case {
        const char* what;
        QPointF moveBy;
        bool enabled;
        int activations;
        int drags;
    };
    // The distance counts in a straight line, not per axis: (2.8, 2.8) is about 3.96 points and
    // still a click, while exactly 4 is already a drag. Disabling activation stops the click but
    // leaves dragging alone.
    const Case cases[] = {
        {"still", {0, 0}, true, 1, 0},
        {"3.9 points", {3.9, 0}, true, 1, 0},
        {"diagonal just short", {2.8, 2.8}, true, 1, 0},
        {"4 points", {4, 0}, true, 0, 1},
        {"4 points up", {0, -4}, true, 0, 1},
        {"disabled click", {0, 0}, false, 0, 0},
        {"disabled still drags", {10, 0}, false, 0, 1},
    };
    for (const Case& c : cases) {
        Area a;
        a.area->setEnabledForActivation(c.enabled);
        const QPointF start(50, 20);
        a.press(start);
        a.move(start + c.moveBy);
        a.release(start + c.moveBy);
        EXPECT_EQ(a.activations, c.activations) << c.what;
        EXPECT_EQ(a.mover.count(Kind::begin), c.drags) << c.what;
        EXPECT_EQ(a.mover.count(Kind::end), c.drags) << c.what;
        if (c.drags) {
            EXPECT_EQ(a.mover.calls.front().window, &a.window) << "the whole window is dragged";
        }
    }
}

TEST(LyricPointerArea, LaterMovesFollowTheDragAndOnlyOneDragStarts)
{
    Area a;
    a.press({20, 20});
    // Ten points from the press, so this move begins the drag; the two after it are reported as
    // drag steps, which makes one begin and two steps.
    a.move({30, 20});
    a.move({40, 25});
    a.move({60, 30});
    a.release({60, 30});
    EXPECT_EQ(a.mover.count(Kind::begin), 1);
    EXPECT_EQ(a.mover.count(Kind::dragTo), 2);
    EXPECT_EQ(a.activations, 0);

    // The next press starts afresh.
    a.press({20, 20});
    a.release({20, 20});
    EXPECT_EQ(a.activations, 1);
    EXPECT_EQ(a.mover.count(Kind::begin), 1);
}

TEST(LyricPointerArea, AReleaseOutsideTheVisiblePartDoesNothing)
{
    Area a;
    // Inside the row but beyond its parent's edge: not visible.
    a.press({160, 20});
    // The parent shows the row up to x = 150, so 161 is hidden although the row itself reaches
    // 200. The pair at 148 and 149 below is just inside.
    a.release({161, 20});
    EXPECT_EQ(a.activations, 0);
    a.press({148, 20});
    a.release({149, 20});
    EXPECT_EQ(a.activations, 1);
    // A release without a press is ignored too.
    a.release({20, 20});
    EXPECT_EQ(a.activations, 1);
}

TEST(LyricPointerArea, ReportsEnteringAndLeavingEnabledOrNot)
{
    Area a;
    a.area->setEnabledForActivation(false);
    // The row sits 50 points down its window, so its local (5, 5) is (5, 55) in the window.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 55), QPointF(5, 55));
    QApplication::sendEvent(a.area, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(a.area, &leave);
    EXPECT_EQ(a.hovers, (std::vector<bool>{true, false}));
}

TEST(LyricPointerArea, SizesToAFiniteProposalOnly)
{
    const qreal inf = std::numeric_limits<qreal>::infinity();
    // Zero is an acceptable size; a missing, infinite, negative or NaN side makes the whole answer
    // empty.
    EXPECT_EQ(LyricPointerArea::sizeThatFits(120, 40), QSizeF(120, 40));
    EXPECT_EQ(LyricPointerArea::sizeThatFits(0, 0), QSizeF(0, 0));
    EXPECT_EQ(LyricPointerArea::sizeThatFits(std::nullopt, 40), std::nullopt);
    EXPECT_EQ(LyricPointerArea::sizeThatFits(inf, 40), std::nullopt);
    EXPECT_EQ(LyricPointerArea::sizeThatFits(120, -1), std::nullopt);
    EXPECT_EQ(LyricPointerArea::sizeThatFits(std::nan(""), 40), std::nullopt);
}
