/*
 * Follows one nested view through showing, hiding, minimising and a change of window, and checks
 * what the visibility object reports at each point. The view counts as visible only while it, its
 * ancestors and its window are shown and the window is not minimised. Changes that pass through
 * the event loop are awaited with pumpUntil, while hiding the view or its parent is checked at
 * once.
 */
#include "platform/WindowVisibility.h"

#include "support/EventLoop.h"

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

using namespace vt;
using vt::test::pumpUntil;

TEST(WindowVisibility, FollowsShowingHidingAndMinimisingOfTheViewAndItsWindow)
{
    QWidget window;
    window.resize(200, 100);
    // A layer between window and view lets an ancestor be hidden that is neither of them.
    auto* middle = new QWidget(&window);
    auto* view = new QWidget(middle);
    WindowVisibility visibility(view);
    std::vector<bool> changes;
    QObject::connect(&visibility, &WindowVisibility::visibleChanged, [&](bool visible) { changes.push_back(visible); });
    EXPECT_FALSE(visibility.isVisible()) << "a window never shown is not visible";

    window.show();
    ASSERT_TRUE(pumpUntil([&] { return visibility.isVisible(); }));

    middle->hide();
    EXPECT_FALSE(visibility.isVisible()) << "a hidden ancestor hides the view";
    middle->show();
    ASSERT_TRUE(pumpUntil([&] { return visibility.isVisible(); }));

    view->hide();
    EXPECT_FALSE(visibility.isVisible());
    view->show();
    ASSERT_TRUE(pumpUntil([&] { return visibility.isVisible(); }));

    window.showMinimized();
    ASSERT_TRUE(pumpUntil([&] { return !visibility.isVisible(); }));
    window.showNormal();
    ASSERT_TRUE(pumpUntil([&] { return visibility.isVisible(); }));

    window.hide();
    ASSERT_TRUE(pumpUntil([&] { return !visibility.isVisible(); }));
    for (size_t i = 1; i < changes.size(); ++i) {
        EXPECT_NE(changes[i], changes[i - 1]) << "a signal only on a change";
    }
    // Show, then hide and show of the middle, the same of the view, minimise, restore and the last
    // hide make eight.
    EXPECT_EQ(changes.size(), 8u);
}

TEST(WindowVisibility, FollowsTheViewIntoAnotherWindow)
{
    QWidget first;
    QWidget second;
    auto* view = new QWidget(&first);
    WindowVisibility visibility(view);
    first.show();
    ASSERT_TRUE(pumpUntil([&] { return visibility.isVisible(); }));

    view->setParent(&second);
    // Qt hides a widget when its parent changes, so it has to be shown again explicitly.
    view->show();
    EXPECT_FALSE(visibility.isVisible()) << "the new window is not shown";
    second.show();
    ASSERT_TRUE(pumpUntil([&] { return visibility.isVisible(); }));
    first.hide();
    // The condition is never met, so this runs the event loop to its limit and lets late effects
    // of the hide arrive.
    pumpUntil([] { return false; }, 20);
    EXPECT_TRUE(visibility.isVisible()) << "the old window no longer matters";
}
