// The player's size when another client on the display sends it a
// ConfigureNotify of its own making, or resizes it: the window stays within
// its screen and its limits, a size the server never gave is not saved, and
// the player keeps painting. With openbox, and on a display nobody manages.

#include "shell/VersetideApp.h"

#include "core/UserDefaults.h"
#include "model/ModelHarness.h"
#include "platform/ActivationPolicy.h"
#include "shell/PlayerOverlayPanel.h"
#include "shell/PlayerWindowGeometry.h"
#include "shell/PreviewLaunch.h"
#include "support/EventLoop.h"
#include "support/OtherXClient.h"
#include "support/PaintCount.h"
#include "support/XDisplay.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

#if __has_include(<xcb/xcb.h>)
#include "support/XEventCount.h"

#include <xcb/xcb.h>

using namespace vt;
using vt::test::OtherXClient;
using vt::test::pumpUntil;
using vt::test::XDisplay;

namespace {

const char* insideVariable = "VT_PLAYER_GEOMETRY_INSIDE_X";

// Runs the event loop for `ms` of real time: long enough for what a resize
// sets off in the panel (its live resize ends after 200 ms of quiet, its
// frame is saved 300 ms after a change).
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    pumpUntil([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

} // namespace

TEST(PlayerGeometryDesktopTest, ForgedAndForeignSizesLeaveThePlayerWithinItsScreen)
{
    if (qEnvironmentVariableIsSet(insideVariable)) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    if (const QString missing = XDisplay::missingProgram(); !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    }
    for (const bool managed : {true, false}) {
        SCOPED_TRACE(managed ? "with openbox" : "with no window manager");
        XDisplay display;
        ASSERT_TRUE(display.start()) << display.failure().toStdString();
        if (!managed) {
            display.stopWindowManager();
        }
        const auto result =
            display.runInside(QStringLiteral("PlayerGeometryDesktopTest.InsideX"), QString::fromLatin1(insideVariable));
        EXPECT_TRUE(result.passed()) << result.output.toStdString();
    }
}

TEST(PlayerGeometryDesktopTest, InsideX)
{
    if (!qEnvironmentVariableIsSet(insideVariable) || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    vt::test::ModelHarness h;
    std::unique_ptr<PlayerModel> model = h.make();
    VersetideApp app{*model, h.temp.defaults(), h.clock, ActivationPolicy::application(), {}};
    PlayerOverlayPanel* panel = test::launchPreview(*model, app);
    ASSERT_NE(panel, nullptr) << "the player shows";
    QWindow* window = panel->windowHandle();
    const auto id = quint32(window->winId());
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const auto saved = [&] {
        return h.temp.defaults().string(QString::fromLatin1(PlayerOverlayPanel::autosaveName)).value_or(QString());
    };

    OtherXClient other;
    ASSERT_TRUE(other.isConnected());
    // The PropertyNotify events of the other client's mark on the player.
    quint32 mark = 0;
    const vt::test::XEventCount marks([&](const xcb_generic_event_t& event) {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        return (event.response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify.window == id && notify.atom == mark;
    });
    // Everything the other client sent before its mark has reached Qt.
    const auto handled = [&] {
        const int before = marks.count();
        mark = other.mark(id);
        return pumpUntil([&] { return marks.count() > before; });
    };
    ASSERT_TRUE(pumpUntil([&] { return panel->geometry() == other.geometry(id); })) << "the player has settled";
    panel->saveFrame();
    QString frame = saved();
    ASSERT_FALSE(frame.isEmpty());

    const struct {
        const char* what;
        std::function<void(const QRect&)> ask;
        // Sent sizes are not the server's, so they are never saved.
        bool sent;
    } cases[] = {
        {"a sent 32767 x 32767",
         [&](const QRect& at) { other.sendConfigure(id, QRect(at.topLeft(), QSize(32767, 32767))); }, true},
        {"a sent 1 x 1 at 0, 0", [&](const QRect&) { other.sendConfigure(id, QRect(0, 0, 1, 1)); }, true},
        {"another client's resize to 32767 x 32767",
         [&](const QRect& at) { other.configure(id, QRect(at.topLeft(), QSize(32767, 32767))); }, false},
        {"another client's resize to 1 x 1 at 10, 10", [&](const QRect&) { other.configure(id, QRect(10, 10, 1, 1)); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect before = other.geometry(id);
        c.ask(before);
        ASSERT_TRUE(handled());
        settle(800);
        const QRect real = other.geometry(id);
        EXPECT_LE(real.width(), screen.width());
        EXPECT_LE(real.height(), screen.height());
        EXPECT_GE(real.width(), int(PlayerWindowGeometry::minimumSide));
        EXPECT_GE(real.height(), int(PlayerWindowGeometry::minimumSide));
        if (c.sent) {
            EXPECT_EQ(real, before) << "a sent event changes nothing";
            EXPECT_EQ(saved(), frame);
        }
        EXPECT_TRUE(pumpUntil([&] { return panel->geometry() == other.geometry(id); }))
            << "the player believes the server";
        const auto stored = PlayerOverlayPanel::parseFrame(saved());
        ASSERT_TRUE(stored.has_value());
        EXPECT_LE(stored->width(), screen.width());
        EXPECT_LE(stored->height(), screen.height());
        test::PaintCount paints(panel);
        panel->update();
        EXPECT_TRUE(pumpUntil([&] { return paints.count > 0; })) << "the player still paints";
        frame = saved();
    }
}

#endif
