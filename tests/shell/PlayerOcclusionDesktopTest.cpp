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
#include "support/XDisplay.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::pumpUntil;
using vt::test::XDisplay;

namespace {

const char* insideVariable = "VT_OCCLUSION_INSIDE_X";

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
    vt::test::ModelHarness h;
    auto model = h.make();
    VersetideApp app(*model, h.temp.defaults(), h.clock, ActivationPolicy::application(), {});
    PlayerOverlayPanel* panel = test::launchPreview(*model, app);
    ASSERT_NE(panel, nullptr) << "the player shows";
    const FrameClock& frames = FrameClock::application();
    ASSERT_TRUE(pumpUntil([&] { return frames.isTicking(); })) << "the preview animates";
    // Unpinned, so that an ordinary window can lie over it.
    model->setPinned(false);
    model->applyPin();

    QWidget cover;
    cover.setWindowTitle(QStringLiteral("Cover"));
    cover.setGeometry(panel->geometry().adjusted(-40, -40, 40, 40));
    cover.show();
    cover.raise();
    ASSERT_TRUE(pumpUntil([&] { return cover.windowHandle() && cover.windowHandle()->isExposed(); }));
    EXPECT_TRUE(pumpUntil([&] { return !frames.isTicking(); })) << "covered whole, nothing is drawn";
    EXPECT_FALSE(model->widgetVisible());

    // A part that shows again animates again.
    cover.move(cover.pos() + QPoint(200, 0));
    EXPECT_TRUE(pumpUntil([&] { return frames.isTicking(); }));
    EXPECT_TRUE(model->widgetVisible());
    cover.move(cover.pos() - QPoint(200, 0));
    EXPECT_TRUE(pumpUntil([&] { return !frames.isTicking(); }));
    cover.hide();
    EXPECT_TRUE(pumpUntil([&] { return frames.isTicking(); })) << "uncovered, it animates again";
    EXPECT_TRUE(model->widgetVisible());
}
