// The settings scene on a real X server, used as a person uses it: the
// menu bar's "Player" menu opened by a click, a shortcut recorded by a click
// and ended with Escape, and a search typed into the sidebar; screenshots of
// each step for a person to look at.

#include "settings/LiquidGlassSetting.h"
#include "settings/PlayerSettings.h"
#include "settings/SettingsScene.h"
#include "settings/SettingsSearchField.h"
#include "settings/ShortcutSettings.h"

#include "shell/PlayerShortcuts.h"

#include "support/EventLoop.h"
#include "support/FakeSettingsHost.h"
#include "support/SettingsMenus.h"
#include "support/FixedWorkspace.h"
#include "support/TempDefaults.h"
#include "support/XDisplay.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace vt {
namespace {

const char* insideVariable = "VT_SETTINGS_SCENE_INSIDE_X";

QString shotsFolder()
{
    return QStringLiteral(VT_BINARY_DIR) + QStringLiteral("/settings-screenshots");
}

bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(5000) && process.exitCode() == 0;
}

// Clicks the middle of a widget the way a mouse does.
bool click(QWidget* widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    return xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

void shoot(const QString& name)
{
    QTest::qWait(300);
    test::runProgram(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                               shotsFolder() + u'/' + name + QStringLiteral(".png")});
}

QStringList keysShown(QMenu* menu)
{
    QStringList out;
    for (QAction* action : menu->actions()) {
        out.append(action->shortcut().toString(QKeySequence::PortableText));
    }
    return out;
}

TEST(SettingsSceneDesktopTest, MenusRecordingAndSearchOnTheDesktop)
{
    if (qEnvironmentVariableIsSet(insideVariable)) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    const QString missing = test::XDisplay::missingProgram({"Xvfb", "openbox", "xdotool", "import"});
    if (!missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    }
    test::XDisplay display(QSize(1280, 900));
    ASSERT_TRUE(display.start()) << display.failure().toStdString();
    QDir().mkpath(shotsFolder());
    const auto result = display.runInside(QStringLiteral("SettingsSceneDesktopTest.InsideX"),
                                          QString::fromLatin1(insideVariable));
    ASSERT_TRUE(result.passed()) << result.output.toStdString();
    for (const char* shot : {"scene-player-menu", "scene-recording-menu", "scene-search-lrclib"}) {
        EXPECT_TRUE(QFile::exists(shotsFolder() + u'/' + QString::fromLatin1(shot) + QStringLiteral(".png"))) << shot;
    }
}

TEST(SettingsSceneDesktopTest, InsideX)
{
    if (!qEnvironmentVariableIsSet(insideVariable) || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    test::FakeSettingsHost model;
    test::TempDefaults temp;
    LiquidGlassSetting liquidGlass(temp.defaults());
    test::FixedWorkspace workspace;
    PlayerShortcuts shortcuts(temp.defaults());
    QList<PlayerShortcutAction> performed;
    SettingsScene scene({.model = &model, .liquidGlass = &liquidGlass, .workspace = &workspace,
                         .shortcuts = &shortcuts},
                        nullptr, [&performed](PlayerShortcutAction action) { performed.append(action); });
    scene.open();
    PlayerSettings* window = scene.window();
    window->move(20, 20);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(test::pumpUntil([&] { return window->isActiveWindow(); }, 5000));
    // A normal decorated window: the window manager framed it.
    EXPECT_FALSE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->size(), QSize(900, 720));

    // Let the window manager settle the frame before aiming at it.
    QTest::qWait(500);

    // The "Player" menu, opened by a click on its title, shows ⌘L as Ctrl+L.
    QMenuBar* bar = scene.menuBar();
    const auto openPlayerMenu = [&] {
        // A click that lands while the window is still being placed may
        // miss; a person would click again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QPoint centre = bar->mapToGlobal(bar->actionGeometry(bar->actions().at(2)).center());
            xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                     QStringLiteral("click"), QStringLiteral("1")});
            if (test::pumpUntil([&] { return scene.playerMenu()->isVisible(); }, 2000)) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(openPlayerMenu());
    EXPECT_EQ(scene.playerMenu()->actions().first()->text(), "Show or hide lyrics");
    EXPECT_EQ(scene.playerMenu()->actions().first()->shortcut().toString(QKeySequence::PortableText), "Ctrl+L");
    shoot(QStringLiteral("scene-player-menu"));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(test::pumpUntil([&] { return !scene.playerMenu()->isVisible(); }, 5000));

    // Recording a shortcut takes every key out of the menus...
    window->row(SettingsPage::shortcuts)->click();
    auto* page = window->scrollArea()->findChild<ShortcutSettings*>();
    ASSERT_NE(page, nullptr);
    QTest::qWait(300);
    ASSERT_TRUE(click(page->row(PlayerShortcutAction::pin)->recorder()));
    ASSERT_TRUE(test::pumpUntil([&] { return shortcuts.recording() == PlayerShortcutAction::pin; }, 5000));
    for (QMenu* menu : {scene.playbackMenu(), scene.playerMenu()}) {
        for (const QString& keys : keysShown(menu)) {
            EXPECT_TRUE(keys.isEmpty()) << keys.toStdString();
        }
    }
    ASSERT_TRUE(openPlayerMenu());
    shoot(QStringLiteral("scene-recording-menu"));
    // The open menu has the keys; Escape closes it, recording goes on.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(test::pumpUntil([&] { return !scene.playerMenu()->isVisible(); }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(shortcuts.recording(), PlayerShortcutAction::pin);
    // ...and Escape to the window ends it and brings them back.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(test::pumpUntil([&] { return !shortcuts.recording(); }, 5000));
    EXPECT_EQ(keysShown(scene.playerMenu()).first(), "Ctrl+L");
    EXPECT_EQ(keysShown(scene.playbackMenu()), (QStringList{"Space", "Ctrl+Right", "Ctrl+Left"}));
    EXPECT_EQ(shortcuts.binding(PlayerShortcutAction::pin), PlayerShortcuts::defaultBindings().value("pin"));

    // Typing "lrclib" into the search leaves only the About row.
    ASSERT_TRUE(click(window->searchField()));
    ASSERT_TRUE(test::pumpUntil([&] { return window->searchField()->hasFocus(); }, 5000));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("lrclib")}));
    ASSERT_TRUE(test::pumpUntil([&] { return window->searchField()->text() == QLatin1String("lrclib"); }, 5000));
    for (SettingsPage p : SettingsPages::availablePages()) {
        EXPECT_EQ(window->row(p)->isVisible(), p == SettingsPage::about) << SettingsPages::id(p).toStdString();
    }
    EXPECT_EQ(window->page(), SettingsPage::shortcuts) << "the detail stays";
    shoot(QStringLiteral("scene-search-lrclib"));
    // The typed letters went to the field, never to a shortcut.
    EXPECT_TRUE(performed.isEmpty());
    EXPECT_TRUE(model.writes.isEmpty()) << model.writes.join(u',').toStdString();

    // The tray's "Settings…" and the player's "Versetide Settings…", wired as
    // the application wires them, open this same window.
    test::SettingsMenus menus(scene, temp.defaults());

    const auto chooseFrom = [&](QMenu& menu, const QString& item) {
        QAction* action = test::SettingsMenus::find(menu, item);
        if (!action) {
            return false;
        }
        menu.popup(QPoint(700, 200));
        if (!test::pumpUntil([&] { return menu.isVisible(); }, 5000)) {
            return false;
        }
        QTest::qWait(300);
        const QPoint at = menu.mapToGlobal(menu.actionGeometry(action).center());
        return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                        QStringLiteral("click"), QStringLiteral("1")});
    };
    window->close();
    ASSERT_TRUE(chooseFrom(menus.tray, QStringLiteral("Settings…")));
    ASSERT_TRUE(test::pumpUntil([&] { return window->isVisible(); }, 5000)) << "the tray's Settings…";
    EXPECT_EQ(scene.window(), window);
    window->close();
    ASSERT_TRUE(chooseFrom(menus.playerActions, QStringLiteral("Versetide Settings…")));
    ASSERT_TRUE(test::pumpUntil([&] { return window->isVisible(); }, 5000)) << "the player's Versetide Settings…";
    EXPECT_EQ(scene.window(), window);
    EXPECT_EQ(window->page(), SettingsPage::shortcuts) << "the same window, as it was left";
}

} // namespace
} // namespace vt
