/*
 * Passes requested rectangles to the guard and compares the size it gives back, with a window that
 * is never shown and only supplies its limits. Width and height are bounded separately, from below
 * by the window's minimum and from above by its maximum and the screen. The expected values come
 * from the primary screen's geometry, so they follow the machine the test runs on.
 */
#include "platform/X11GeometryGuard.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vt;

TEST(X11GeometryGuardTest, HoldsASizeBetweenTheWindowsLimitsAndItsScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect whole = screen->geometry();
    const QPoint inside = whole.topLeft() + QPoint(10, 10);
    QWidget window;
    window.setMinimumSize(220, 220);
    // QWIDGETSIZE_MAX is Qt's value for no maximum, which leaves the screen as the upper bound. In
    // the last case 300 x 32767 keeps its width and loses only height.
    const struct {
        const char* what;
        QRect asked;
        QSize maximum;
        QSize given;
    } cases[] = {
        {"within", QRect(inside, QSize(300, 250)), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), QSize(300, 250)},
        {"past the screen", QRect(inside, QSize(32767, 32767)), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), whole.size()},
        {"past the screen, its centre off every screen", QRect(QPoint(-40000, -40000), QSize(32767, 32767)),
         QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), whole.size()},
        {"under the minimum", QRect(QPoint(0, 0), QSize(1, 1)), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
         QSize(220, 220)},
        {"past the maximum", QRect(inside, QSize(500, 500)), QSize(400, 300), QSize(400, 300)},
        {"one side past the screen", QRect(inside, QSize(300, 32767)), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
         QSize(300, whole.height())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.setMaximumSize(c.maximum);
        EXPECT_EQ(X11GeometryGuard::bounded(window, c.asked), c.given);
    }
}
