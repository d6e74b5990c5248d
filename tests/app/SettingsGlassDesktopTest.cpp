// The settings window over the playing player on a real X server under
// `xcompmgr -c`, which composites but does not blur: nothing of the player
// may be read through the settings. Where the compositor announces its blur
// (faked here on the root window, as KWin announces it) the glass stays.
// Screenshots taken with import are compared with the same window over the
// empty desktop, and kept for a person to look at.

#include "settings/PlayerSettings.h"
#include "settings/SettingsScene.h"

#include "platform/Accessibility.h"
#include "shell/PlayerOverlayPanel.h"
#include "shell/PreviewLaunch.h"
#include "shell/VersetideApp.h"

#include "PreviewSettingsApp.h"

#include "support/EventLoop.h"
#include "support/XDisplay.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace vt {
namespace {

const char* insideVariable = "VT_SETTINGS_GLASS_INSIDE_X";
const QString blurProperty = QStringLiteral("_KDE_NET_WM_BLUR_BEHIND_REGION");

QString shotsFolder()
{
    return QStringLiteral(VT_BINARY_DIR) + QStringLiteral("/settings-screenshots");
}

QString xprop(const QStringList& arguments)
{
    return test::runProgram(QStringLiteral("xprop"), arguments);
}

// The compositor's blur announced on the root window, as KWin announces it.
void announceBlur()
{
    xprop({QStringLiteral("-root"), QStringLiteral("-f"), blurProperty, QStringLiteral("8c"), QStringLiteral("-set"),
           blurProperty, QStringLiteral("0")});
}

QImage shoot(const QString& name)
{
    // Let the X server and the compositor draw what changed.
    QTest::qWait(600);
    const QString path = shotsFolder() + QStringLiteral("/glass-") + name + QStringLiteral(".png");
    test::runProgram(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// The share of pixels in `area` whose colour differs between two shots by
// more than a trace: the glass lets through only a quarter of what lies
// behind, so a readable lyric differs by a few levels.
double changedShare(const QImage& a, const QImage& b, const QRect& area)
{
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int difference =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            changed += difference > 3 ? 1 : 0;
        }
    }
    return double(changed) / double(area.width() * area.height());
}

TEST(SettingsGlassDesktopTest, ThePlayerCannotBeReadThroughTheSettingsUnlessTheCompositorBlurs)
{
    if (qEnvironmentVariableIsSet(insideVariable)) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    const QString missing =
        test::XDisplay::missingProgram({QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("xcompmgr"),
                                        QStringLiteral("xprop"), QStringLiteral("import")});
    if (!missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    }
    ASSERT_TRUE(QDir().mkpath(shotsFolder()));
    test::XDisplay display(QSize(1280, 900));
    ASSERT_TRUE(display.start()) << display.failure().toStdString();
    ASSERT_TRUE(display.startCompositor(QStringLiteral("xcompmgr"), {QStringLiteral("-c")}))
        << display.failure().toStdString();
    const auto result =
        display.runInside(QStringLiteral("SettingsGlassDesktopTest.InsideX"), QString::fromLatin1(insideVariable));
    ASSERT_TRUE(result.passed()) << result.output.toStdString();
}

TEST(SettingsGlassDesktopTest, InsideX)
{
    if (!qEnvironmentVariableIsSet(insideVariable) || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    test::PreviewSettingsApp preview;
    VersetideApp& app = preview.app;
    PlayerModel* model = preview.model.get();
    const std::unique_ptr<SettingsScene>& scene = preview.scene;
    PlayerOverlayPanel* panel = test::launchPreview(*model, app);
    ASSERT_NE(panel, nullptr) << "the player shows";
    ASSERT_FALSE(Accessibility::application().reduceTransparency()) << "xcompmgr composites";

    app.openWindow(QStringLiteral("settings"));
    PlayerSettings* settings = scene ? scene->window() : nullptr;
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(
        test::pumpUntil([&] { return settings->windowHandle() && settings->windowHandle()->isExposed(); }, 5000));
    // The player behind the settings' detail pane, where its lyrics lie
    // under the settings text.
    const QRect window = settings->geometry();
    panel->move(window.left() + 240, window.top() + 140);
    settings->raise();
    settings->activateWindow();
    QTest::qWait(400);
    const QRect behind = panel->geometry().intersected(window).adjusted(8, 8, -8, -8);
    ASSERT_GT(behind.width() * behind.height(), 200 * 200) << "the player lies behind the settings";

    const auto blurAsked = [&] {
        return !test::windowProperty(*settings, blurProperty).contains(QStringLiteral("not found"));
    };
    // The same window over the player and over the empty desktop.
    const auto showsThrough = [&](const QString& name) {
        const QImage over = shoot(name + QStringLiteral("-over-player"));
        panel->hide();
        const QImage empty = shoot(name + QStringLiteral("-over-desktop"));
        panel->show();
        panel->move(window.left() + 240, window.top() + 140);
        settings->raise();
        EXPECT_FALSE(over.isNull() || empty.isNull());
        return over.isNull() || empty.isNull() ? 1.0 : changedShare(over, empty, behind);
    };

    EXPECT_FALSE(settings->glass()) << "xcompmgr does not blur";
    EXPECT_FALSE(blurAsked());
    EXPECT_LT(showsThrough(QStringLiteral("solid")), 0.001) << "the player shows through the settings";

    // The compositor's blur announced while the window is open: the glass
    // comes on the next look at the desktop, and lets what lies behind
    // through, for the compositor to blur.
    announceBlur();
    EXPECT_TRUE(test::pumpUntil([&] { return settings->glass(); }, 15000));
    EXPECT_TRUE(blurAsked());
    EXPECT_GT(showsThrough(QStringLiteral("glass")), 0.05);
}

} // namespace
} // namespace vt
