// The widget player window against a real X server and window manager: the
// test starts Xvfb and openbox and runs its inner case in a child process on
// that display, where _NET_WM_STATE is read back with xprop.

#include "platform/PlayerWindow.h"

#include "platform/X11WindowStates.h"
#include "support/EventLoop.h"
#include "support/XDisplay.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::pumpUntil;
using vt::test::XDisplay;

namespace {

const char* insideVariable = "VT_PLAYER_WINDOW_INSIDE_X";

QString netWmState(const QWidget& widget)
{
    return vt::test::windowProperty(widget, QStringLiteral("_NET_WM_STATE"));
}

// The desktop the window manager put the window on; 4294967295 is all.
QString netWmDesktop(const QWidget& widget)
{
    return vt::test::windowProperty(widget, QStringLiteral("_NET_WM_DESKTOP")).section(QLatin1Char('='), 1).trimmed();
}

} // namespace

TEST(PlayerWindowTest, StatesOnARealWindowManager)
{
    const auto result = XDisplay::runCase(QStringLiteral("PlayerWindowTest.InsideX"), insideVariable);
    if (!result.skipped.isEmpty()) {
        GTEST_SKIP() << result.skipped.toStdString();
    }
    EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

TEST(PlayerWindowTest, InsideX)
{
    if (!qEnvironmentVariableIsSet(insideVariable) || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    QWidget widget;
    widget.resize(240, 160);
    WidgetPlayerWindow window(&widget);
    window.setFloatingPanel(true);
    window.setLevel(PlayerWindow::floatingLevel);
    window.setCollectionBehavior(PlayerWindow::canJoinAllSpaces | PlayerWindow::fullScreenAuxiliary);
    window.orderFront();
    ASSERT_TRUE(pumpUntil([&] { return window.isVisible() && window.isExposed(); }));

    const WId firstWindow = widget.windowHandle()->winId();
    const auto has = [&](const char* state) { return netWmState(widget).contains(QLatin1String(state)); };
    EXPECT_TRUE(pumpUntil([&] { return has("_NET_WM_STATE_ABOVE"); })) << netWmState(widget).toStdString();
    // Sticky: on every desktop (openbox has no sticky state, only the desktop).
    EXPECT_TRUE(pumpUntil([&] { return netWmDesktop(widget) == QLatin1String("4294967295"); }))
        << netWmDesktop(widget).toStdString();
    EXPECT_TRUE(pumpUntil([&] { return has("_NET_WM_STATE_SKIP_PAGER"); })) << netWmState(widget).toStdString();
    EXPECT_FALSE(has("_NET_WM_STATE_SKIP_TASKBAR")) << "the taskbar entry is the presence's";

    // Unpinned: an ordinary window on one desktop.
    window.setFloatingPanel(false);
    window.setLevel(PlayerWindow::normalLevel);
    window.setCollectionBehavior(PlayerWindow::managed | PlayerWindow::fullScreenPrimary);
    EXPECT_TRUE(pumpUntil([&] { return !has("_NET_WM_STATE_ABOVE"); })) << netWmState(widget).toStdString();
    EXPECT_TRUE(pumpUntil([&] { return netWmDesktop(widget) == QLatin1String("0"); }))
        << netWmDesktop(widget).toStdString();
    EXPECT_TRUE(window.isVisible()) << "changing the states keeps the window shown";
    EXPECT_EQ(widget.windowHandle()->winId(), firstWindow) << "the states are set without a new native window";
    EXPECT_TRUE(pumpUntil([&] { return has("_NET_WM_STATE_SKIP_PAGER"); })) << netWmState(widget).toStdString();

    // Hiding drops the states at the window manager; showing again restores them.
    window.setLevel(PlayerWindow::floatingLevel);
    window.orderOut();
    window.orderFront();
    EXPECT_TRUE(pumpUntil([&] { return has("_NET_WM_STATE_ABOVE") && has("_NET_WM_STATE_SKIP_PAGER"); }))
        << netWmState(widget).toStdString();
    EXPECT_TRUE(X11WindowStates::read(widget.windowHandle()).testFlag(X11WindowStates::above));

    // Full screen through the window manager, announced both ways.
    int fullScreenTold = 0;
    QObject::connect(&window, &PlayerWindow::fullScreenChanged, [&] { ++fullScreenTold; });
    window.toggleFullScreen();
    EXPECT_TRUE(pumpUntil([&] { return window.isFullScreen() && has("_NET_WM_STATE_FULLSCREEN"); }))
        << netWmState(widget).toStdString();
    EXPECT_TRUE(pumpUntil([&] { return widget.width() == 800 && widget.height() == 600; }));
    window.toggleFullScreen();
    EXPECT_TRUE(pumpUntil([&] { return !window.isFullScreen() && !has("_NET_WM_STATE_FULLSCREEN"); }));
    EXPECT_EQ(fullScreenTold, 2);
    EXPECT_EQ(widget.windowHandle()->winId(), firstWindow);

    bool exposureTold = false;
    QObject::connect(&window, &PlayerWindow::exposureChanged, [&] { exposureTold = true; });
    window.orderOut();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(exposureTold);
}
