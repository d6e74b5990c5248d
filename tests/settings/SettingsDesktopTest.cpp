// The settings window on a real X server with a window manager, as a person
// sees it: each page in light and dark (and the glass look under a
// compositor), captured with ImageMagick's import and probed.

#include "settings/LiquidGlassSetting.h"
#include "settings/PlayerSettings.h"
#include "settings/SettingsAppearance.h"

#include "appstate/PlayerShortcuts.h"
#include "identity/SpotifyAccount.h"
#include "platform/Accessibility.h"
#include "settings/AdvancedLyricsConnection.h"
#include "settings/SettingsDisclosure.h"

#include "support/EventLoop.h"
#include "support/FakeSettingsHost.h"
#include "support/FixedWorkspace.h"
#include "support/TempDefaults.h"
#include "support/XDisplay.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace vt {
namespace {

// Set only for the process started on the private display. It tells the two cases apart: the outer
// one skips when it is present, the inner one when it is missing.
const char* insideVariable = "VT_SETTINGS_INSIDE_X";
// Hands the inner process the folder where it saves its pictures.
const char* shotsVariable = "VT_SETTINGS_SHOTS";
// Carries the look's name, light, dark or glass, which also becomes part of each picture's file
// name.
const char* lookVariable = "VT_SETTINGS_LOOK";

QString shotsFolder()
{
    return QStringLiteral(VT_BINARY_DIR) + QStringLiteral("/settings-screenshots");
}

// Both processes build file names here, so the outer case finds what the inner one saved, for
// example general-light.png.
QString shotPath(const QString& folder, const QString& page, const QString& look)
{
    return folder + u'/' + page + u'-' + look + QStringLiteral(".png");
}

// Turns a colour level from 0 to 1 into the 0 to 255 scale of a captured pixel; 1.0 gives 255.
int greyLevel(double level)
{
    return qRound(level * 255);
}

// Starts a private display, runs InsideX there once for each look, and then probes the pictures
// that run left behind. Light and dark come first because they need a display without a
// compositor; glass follows once one is running.
TEST(SettingsDesktopTest, EveryPageInLightDarkAndGlass)
{
    if (qEnvironmentVariableIsSet(insideVariable)) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    const QString missing = test::XDisplay::missingProgram(
        {QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("xprop"), QStringLiteral("import")});
    if (!missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    }
    // The screen has to hold the whole window: 900 by 720 placed at 20, 20 reaches 920 by 740.
    test::XDisplay display(QSize(1280, 900));
    ASSERT_TRUE(display.start()) << display.failure().toStdString();
    const QString folder = shotsFolder();
    // Pictures from an earlier run are deleted, so a page that was not captured this time cannot
    // pass on an old file.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));

    for (const QString& look : {QStringLiteral("light"), QStringLiteral("dark")}) {
        QProcessEnvironment extra;
        extra.insert(QString::fromLatin1(shotsVariable), folder);
        extra.insert(QString::fromLatin1(lookVariable), look);
        extra.insert(QStringLiteral("VT_COLOR_SCHEME"), look);
        const auto result = display.runInside(QStringLiteral("SettingsDesktopTest.InsideX"),
                                              QString::fromLatin1(insideVariable), extra);
        // The inner process's output is printed on failure, since its own failed checks would not
        // show up here otherwise.
        ASSERT_TRUE(result.passed()) << result.output.toStdString();
        const bool dark = look == QStringLiteral("dark");
        for (const QString& page : {QStringLiteral("general"), QStringLiteral("player"), QStringLiteral("integrations"),
                                    QStringLiteral("shortcuts"), QStringLiteral("about")}) {
            const QImage shot(shotPath(folder, page, look));
            ASSERT_FALSE(shot.isNull()) << page.toStdString() << " " << look.toStdString();
            // The exact size shows that the window was captured without a frame and was not
            // resized by the window manager.
            EXPECT_EQ(shot.size(), QSize(900, 720));
            // The sidebar band and the canvas beside it, opaque without a compositor.
            const int sidebar = greyLevel(SettingsAppearance::sidebar().resolve(dark).redF());
            const int canvas = greyLevel(SettingsAppearance::canvas().resolve(dark).redF());
            // Comparing the red channel is enough for greys. The first point is low in the
            // sidebar, the second just past its right edge, the third near the window's right
            // side.
            EXPECT_EQ(shot.pixelColor(100, 700).red(), sidebar) << page.toStdString();
            EXPECT_EQ(shot.pixelColor(203, 20).red(), canvas) << page.toStdString();
            EXPECT_EQ(shot.pixelColor(860, 20).red(), canvas) << page.toStdString();
        }
    }

    // Glass is an optional extra: without this compositor the test ends here with the light and
    // dark results standing.
    if (!test::XDisplay::missingProgram({QStringLiteral("xcompmgr")}).isEmpty()) {
        return;
    }
    ASSERT_TRUE(display.startCompositor());
    // xcompmgr does not blur: the glass look shows where the compositor
    // announces its blur on the root window, as KWin does.
    QProcessEnvironment onDisplay = QProcessEnvironment::systemEnvironment();
    onDisplay.insert(QStringLiteral("DISPLAY"), display.name());
    test::runProgram(QStringLiteral("xprop"),
                     {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("_KDE_NET_WM_BLUR_BEHIND_REGION"),
                      QStringLiteral("8c"), QStringLiteral("-set"), QStringLiteral("_KDE_NET_WM_BLUR_BEHIND_REGION"),
                      QStringLiteral("0")},
                     onDisplay);
    QProcessEnvironment extra;
    extra.insert(QString::fromLatin1(shotsVariable), folder);
    extra.insert(QString::fromLatin1(lookVariable), QStringLiteral("glass"));
    // Glass runs in the light scheme so that its picture can be compared with the solid light one
    // below.
    extra.insert(QStringLiteral("VT_COLOR_SCHEME"), QStringLiteral("light"));
    const auto result =
        display.runInside(QStringLiteral("SettingsDesktopTest.InsideX"), QString::fromLatin1(insideVariable), extra);
    ASSERT_TRUE(result.passed()) << result.output.toStdString();
    // Over the dark root window the glass look lets the desktop through.
    const QImage glass(shotPath(folder, QStringLiteral("general"), QStringLiteral("glass")));
    ASSERT_FALSE(glass.isNull());
    const QImage solid(shotPath(folder, QStringLiteral("general"), QStringLiteral("light")));
    EXPECT_LT(glass.pixelColor(860, 20).red(), 250);
    // The same sidebar point must be darker than in the solid picture, because the dark root
    // window shows through.
    EXPECT_LT(glass.pixelColor(100, 700).red(), solid.pixelColor(100, 700).red());
}

// Shows each page the window can show and captures the window as the X
// server draws it.
TEST(SettingsDesktopTest, InsideX)
{
    const QString folder = qEnvironmentVariable(shotsVariable);
    // All three conditions are needed: the marker, a folder to write to, and a real X connection.
    // A plain run of the test program therefore skips this case.
    if (!qEnvironmentVariableIsSet(insideVariable) || folder.isEmpty()
        || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    const QString look = qEnvironmentVariable(lookVariable);
    const bool glass = look == QStringLiteral("glass");
    Accessibility& accessibility = Accessibility::application();
    if (glass) {
        // The compositor's selection is noticed on the next look.
        ASSERT_TRUE(test::pumpUntil([&] { return !accessibility.reduceTransparency(); }, 20000));
    } else {
        ASSERT_TRUE(accessibility.reduceTransparency()) << "no compositor runs here";
    }

    // The window's services are fakes or use temporary defaults, so no stored settings of the user
    // are touched. They are declared before the window, which holds pointers to them and so must
    // be destroyed first.
    test::FakeSettingsHost model;
    test::FakeSettingsPresence presence;
    test::ScriptedLaunchAtLogin login(SettingsLaunchAtLogin::Status::requiresApproval);
    test::TempDefaults temp;
    LiquidGlassSetting liquidGlass(temp.defaults());
    test::FixedWorkspace workspace;
    // The provider is chosen before the window exists, so its pages are built for Spotify from the
    // start.
    model.stored.provider = MusicProviderChoice::spotify;
    PlayerShortcuts shortcuts(temp.defaults());
    SpotifyAccount account;
    SettingsServices services{.model = &model,
                              .presence = &presence,
                              .launchAtLogin = &login,
                              .liquidGlass = &liquidGlass,
                              .workspace = &workspace,
                              .spotifyAccount = &account,
                              .shortcuts = &shortcuts};
    PlayerSettings window(services);
    window.move(20, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.glass(), glass);

    // The outer case reads only the General page under glass, so the other pages are not captured
    // there.
    const QList<SettingsPage> pages =
        glass ? QList<SettingsPage>{SettingsPage::general} : SettingsPages::availablePages();
    for (const SettingsPage page : pages) {
        window.showPage(page);
        // Let the X server draw the new content.
        QTest::qWait(400);
        const QString path = shotPath(folder, SettingsPages::id(page), look);
        // Glass is captured from the root window, because the blend with the desktop exists only
        // in the composited screen. The solid looks can be taken from the window itself.
        const QString target = glass ? QStringLiteral("root") : QString::number(window.windowHandle()->winId());
        const QStringList arguments = glass
            ? QStringList{QStringLiteral("-window"), target, QStringLiteral("-crop"),
                          QStringLiteral("900x720+%1+%2").arg(window.geometry().x()).arg(window.geometry().y()), path}
            : QStringList{QStringLiteral("-window"), target, path};
        test::runProgram(QStringLiteral("import"), arguments);
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        if (!glass) {
            // And the page's end, for a person to look at.
            // The About page's end shows its advanced connection open.
            if (auto* connection = window.scrollArea()->findChild<AdvancedLyricsConnection*>()) {
                // Opening the section makes the page longer, so it happens before the scroll bar's
                // maximum is read, with a pause for the layout to catch up.
                connection->disclosure()->setExpanded(true);
                QTest::qWait(200);
            }
            QScrollBar* bar = window.scrollArea()->verticalScrollBar();
            bar->setValue(bar->maximum());
            QTest::qWait(400);
            // The outer case does not probe these pictures; the suffix keeps them apart from the
            // ones it does.
            const QString end = folder + u'/' + SettingsPages::id(page) + u'-' + look + QStringLiteral("-end.png");
            test::runProgram(QStringLiteral("import"), {QStringLiteral("-window"), target, end});
        }
    }
    // Where the compositor blurs, it blurs behind the glass only.
    const QString blur = test::windowProperty(window, QStringLiteral("_KDE_NET_WM_BLUR_BEHIND_REGION"));
    // xprop answers "not found" for a property the window lacks, so that text must appear exactly
    // when the look is not glass.
    EXPECT_EQ(blur.contains(QStringLiteral("not found")), !glass) << blur.toStdString();
    // Showing pages, scrolling and opening a section must not change a setting, so the model has
    // recorded no writes.
    EXPECT_TRUE(model.writes.isEmpty());
}

} // namespace
} // namespace vt
