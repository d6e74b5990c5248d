// The player covered by another window on a desktop without a compositor,
// where the X server tells a window that it is fully obscured: the frames
// stop while nothing of the player can be seen and start again after.

#include "shell/VersetideApp.h"

#include "model/ModelHarness.h"
#include "platform/ActivationPolicy.h"
#include "platform/FrameClock.h"
#include "shell/PlayerOverlayPanel.h"
#include "shell/PreviewLaunch.h"
#include "support/EventLoop.h"
#include "support/OtherXClient.h"
#include "support/PaintCount.h"
#include "support/XDisplay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::pumpUntil;
using vt::test::XDisplay;

namespace {

const char* insideVariable = "VT_OCCLUSION_INSIDE_X";
const char* sentUnmapVariable = "VT_SENT_UNMAP_INSIDE_X";

// The player as the app launches it, showing the animated preview.
struct PreviewPlayer {
    vt::test::ModelHarness h;
    std::unique_ptr<PlayerModel> model = h.make();
    VersetideApp app{*model, h.temp.defaults(), h.clock, ActivationPolicy::application(), {}};
    PlayerOverlayPanel* panel = test::launchPreview(*model, app);

    bool animates() const
    {
        return panel && pumpUntil([] { return FrameClock::application().isTicking(); });
    }
};

} // namespace

TEST(PlayerOcclusionDesktopTest, FramesStopWhileThePlayerIsCovered)
{
    const auto result = XDisplay::runCase(QStringLiteral("PlayerOcclusionDesktopTest.InsideX"), insideVariable);
    if (!result.skipped.isEmpty()) {
        GTEST_SKIP() << result.skipped.toStdString();
    }
    EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

TEST(PlayerOcclusionDesktopTest, InsideX)
{
    if (!qEnvironmentVariableIsSet(insideVariable) || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    PreviewPlayer player;
    ASSERT_TRUE(player.animates()) << "the player shows the preview";
    const FrameClock& frames = FrameClock::application();
    // Unpinned, so that an ordinary window can lie over it.
    player.model->setPinned(false);
    player.model->applyPin();

    QWidget cover;
    cover.setWindowTitle(QStringLiteral("Cover"));
    cover.setGeometry(player.panel->geometry().adjusted(-40, -40, 40, 40));
    cover.show();
    cover.raise();
    ASSERT_TRUE(pumpUntil([&] { return cover.windowHandle() && cover.windowHandle()->isExposed(); }));
    EXPECT_TRUE(pumpUntil([&] { return !frames.isTicking(); })) << "covered whole, nothing is drawn";
    EXPECT_FALSE(player.model->widgetVisible());

    // A part that shows again animates again.
    cover.move(cover.pos() + QPoint(200, 0));
    EXPECT_TRUE(pumpUntil([&] { return frames.isTicking(); }));
    EXPECT_TRUE(player.model->widgetVisible());
    cover.move(cover.pos() - QPoint(200, 0));
    EXPECT_TRUE(pumpUntil([&] { return !frames.isTicking(); }));
    cover.hide();
    EXPECT_TRUE(pumpUntil([&] { return frames.isTicking(); })) << "uncovered, it animates again";
    EXPECT_TRUE(player.model->widgetVisible());
}

TEST(PlayerOcclusionDesktopTest, AnUnmapAnotherClientSendsLeavesThePlayerPainting)
{
    const auto result =
        XDisplay::runCase(QStringLiteral("PlayerOcclusionDesktopTest.SentUnmapInsideX"), sentUnmapVariable);
    if (!result.skipped.isEmpty()) {
        GTEST_SKIP() << result.skipped.toStdString();
    }
    EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

TEST(PlayerOcclusionDesktopTest, SentUnmapInsideX)
{
    if (!qEnvironmentVariableIsSet(sentUnmapVariable) || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    PreviewPlayer player;
    ASSERT_TRUE(player.animates()) << "the player shows the preview";
    const FrameClock& frames = FrameClock::application();
    QWindow* window = player.panel->windowHandle();
    ASSERT_NE(window, nullptr);
    const auto id = quint32(window->winId());

    test::OtherXClient other;
    ASSERT_TRUE(other.isConnected());
    other.sendUnmap(id);
    // A move the other client asks for comes after what it sent: once the
    // player is there, the unmap before it has been handled.
    const QRect moved = window->geometry().translated(5, 0);
    other.configure(id, moved);
    ASSERT_TRUE(pumpUntil([&] { return window->geometry() == moved; })) << "the move arrives";

    EXPECT_TRUE(window->isExposed());
    EXPECT_TRUE(player.model->widgetVisible());
    test::PaintCount paints(player.panel);
    EXPECT_TRUE(pumpUntil([&] { return paints.count >= 10; })) << "the player keeps painting";
    EXPECT_TRUE(frames.isTicking());
}
