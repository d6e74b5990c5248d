// The accessory policy against a real window manager: the outer case starts
// Xvfb and openbox and runs the inner case on that display in a child.

#include "platform/ActivationPolicy.h"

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

const char* insideVariable = "VT_ACTIVATION_POLICY_INSIDE_X";

bool skips(const QWidget& window)
{
    return vt::test::windowProperty(window, QStringLiteral("_NET_WM_STATE"))
        .contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"));
}

} // namespace

TEST(ActivationPolicyTest, AccessoryWindowsSkipTheTaskbarOnARealWindowManager)
{
    const auto result = XDisplay::runCase(QStringLiteral("ActivationPolicyTest.InsideX"), insideVariable);
    if (!result.skipped.isEmpty()) {
        GTEST_SKIP() << result.skipped.toStdString();
    }
    EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

TEST(ActivationPolicyTest, InsideX)
{
    if (!qEnvironmentVariableIsSet(insideVariable) || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    WindowActivationPolicy policy;
    EXPECT_FALSE(policy.systemTrayAvailable()) << "no tray runs on this display";
    QWidget player;
    QWidget settings;
    for (QWidget* w : {&player, &settings}) {
        w->resize(200, 120);
        w->show();
        policy.addWindow(w);
    }
    ASSERT_TRUE(pumpUntil([&] { return player.windowHandle()->isExposed() && settings.windowHandle()->isExposed(); }));
    EXPECT_FALSE(skips(player));

    policy.setPolicy(ActivationPolicy::Policy::accessory);
    EXPECT_TRUE(pumpUntil([&] { return skips(player) && skips(settings); }));

    // The window manager forgets states when a window is unmapped; showing it again sets them again.
    settings.hide();
    pumpUntil([] { return false; }, 200);
    settings.show();
    ASSERT_TRUE(pumpUntil([&] { return settings.windowHandle()->isExposed(); }));
    EXPECT_TRUE(pumpUntil([&] { return skips(settings); }));

    policy.setPolicy(ActivationPolicy::Policy::regular);
    EXPECT_TRUE(pumpUntil([&] { return !skips(player) && !skips(settings); }));
}
