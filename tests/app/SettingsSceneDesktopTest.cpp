// The settings scene on a real X server, used as a person uses it: the
// menu bar's "Player" menu opened by a click, a shortcut recorded by a click
// and ended with Escape, and a search typed into the sidebar; screenshots of
// each step for a person to look at.

#include "settings/FloatingPlayerSettings.h"
#include "settings/IntegrationSettings.h"
#include "settings/LiquidGlassSetting.h"
#include "settings/LyricsSettings.h"
#include "settings/PlayerSettings.h"
#include "settings/SettingsChoices.h"
#include "settings/SettingsInformation.h"
#include "settings/SettingsPopover.h"
#include "settings/SettingsScene.h"
#include "settings/SettingsSearchField.h"
#include "settings/SettingsSlider.h"
#include "settings/ShortcutSettings.h"
#include "settings/SpotifastConnectionSettings.h"

#include "appstate/PlayerShortcuts.h"
#include "platform/ActivationPolicy.h"
#include "settings/PlayerModelSettingsHost.h"
#include "shell/PlayerOverlayPanel.h"
#include "shell/VersetideApp.h"

#include "app/SettingsMenus.h"
#include "model/ModelHarness.h"
#include "shell/PreviewLaunch.h"

#include "PreviewSettingsApp.h"
#include "SettingsBubbles.h"

#include "support/EventLoop.h"
#include "support/FakeSettingsHost.h"
#include "support/FixedWorkspace.h"
#include "support/ImageDifference.h"
#include "support/ScriptedLoginItem.h"
#include "support/TempDefaults.h"
#include "support/XDisplay.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace vt {
namespace {

// Marks the child process that runs on the test's own X server. The outer cases skip when it is
// set, so the child doesn't start a further server, and the inner cases skip when it is not.
const char* insideVariable = "VT_SETTINGS_SCENE_INSIDE_X";

QString shotsFolder()
{
    return QStringLiteral(VT_BINARY_DIR) + QStringLiteral("/settings-screenshots");
}

// Captures the root window, so window manager frames and menus are in the picture along with the
// settings. The wait lets pending events run and gives the server time to draw. What import
// returns is dropped, so a caller that depends on the file has to look for it.
void shoot(const QString& name)
{
    QTest::qWait(300);
    test::runProgram(
        QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"), shotsFolder() + u'/' + name + QStringLiteral(".png")});
}

// Gives one entry per action in menu order, with an empty string where an action has no shortcut.
// Entries therefore line up with the actions, and first() belongs to the menu's first item.
QStringList keysShown(QMenu* menu)
{
    QStringList out;
    for (QAction* action : menu->actions()) {
        out.append(action->shortcut().toString(QKeySequence::PortableText));
    }
    return out;
}

// Outer half of a pair: it starts the display and has InsideX run on it in a child process. A
// machine without the needed programs skips the case, while a display that fails to start fails
// it.
TEST(SettingsSceneDesktopTest, MenusRecordingAndSearchOnTheDesktop)
{
    if (qEnvironmentVariableIsSet(insideVariable)) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    const QString missing = test::XDisplay::missingProgram(
        {QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("xdotool"), QStringLiteral("import")});
    if (!missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    }
    test::XDisplay display(QSize(1280, 900));
    ASSERT_TRUE(display.start()) << display.failure().toStdString();
    QDir().mkpath(shotsFolder());
    const auto result =
        display.runInside(QStringLiteral("SettingsSceneDesktopTest.InsideX"), QString::fromLatin1(insideVariable));
    ASSERT_TRUE(result.passed()) << result.output.toStdString();
    // These names must match the ones InsideX passes to shoot(), which adds the folder and the
    // extension.
    for (const char* shot : {"scene-player-menu", "scene-recording-menu", "scene-search-lrclib"}) {
        EXPECT_TRUE(QFile::exists(shotsFolder() + u'/' + QString::fromLatin1(shot) + QStringLiteral(".png"))) << shot;
    }
}

TEST(SettingsSceneDesktopTest, InsideX)
{
    // Both conditions matter: the variable may be set while Qt draws through another platform
    // plugin, and then the clicks and keys xdotool sends to the X server would not reach the
    // window.
    if (!qEnvironmentVariableIsSet(insideVariable) || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    // The fakes, the defaults and the shortcuts are declared before the scene because it is given
    // pointers to them. Locals are destroyed in reverse order, so the scene goes first.
    test::FakeSettingsHost model;
    test::TempDefaults temp;
    LiquidGlassSetting liquidGlass(temp.defaults());
    test::FixedWorkspace workspace;
    PlayerShortcuts shortcuts(temp.defaults());
    // Collects each shortcut action the scene hands to its callback. It has to be still empty
    // after the recording and the typing, which shows that no key press slipped through as a
    // command.
    QList<PlayerShortcutAction> performed;
    SettingsScene scene(
        {.model = &model, .liquidGlass = &liquidGlass, .workspace = &workspace, .shortcuts = &shortcuts}, nullptr,
        [&performed](PlayerShortcutAction action) { performed.append(action); });
    scene.open();
    PlayerSettings* window = scene.window();
    window->move(20, 20);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // xdotool sends keys to whichever window holds the focus, so being exposed is not enough: the
    // window has to be active before the first key press.
    ASSERT_TRUE(test::pumpUntil([&] { return window->isActiveWindow(); }, 5000));
    // A normal decorated window: the window manager framed it.
    EXPECT_FALSE(window->windowFlags() & Qt::FramelessWindowHint);
    // size() leaves out the window manager's frame, so the figure holds whatever the decoration
    // adds.
    EXPECT_EQ(window->size(), QSize(900, 720));

    // Let the window manager settle the frame before aiming at it.
    QTest::qWait(500);

    // The "Player" menu, opened by a click on its title, shows ⌘L as Ctrl+L.
    QMenuBar* bar = scene.menuBar();
    // Tries up to three clicks and gives each two seconds to show the menu, so a failure takes
    // about six seconds. The target is worked out again on each attempt, since the window may have
    // moved in between. It returns as soon as the menu is visible, because another click on the
    // title could close it again.
    const auto openPlayerMenu = [&] {
        // A click that lands while the window is still being placed may
        // miss; a person would click again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Index 2 is the third title in the bar. actionGeometry() is relative to the bar, and
            // xdotool needs screen coordinates, hence the mapping.
            const QPoint centre = bar->mapToGlobal(bar->actionGeometry(bar->actions().at(2)).center());
            test::xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                           QStringLiteral("click"), QStringLiteral("1")});
            if (test::pumpUntil([&] { return scene.playerMenu()->isVisible(); }, 2000)) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(openPlayerMenu());
    EXPECT_EQ(scene.playerMenu()->actions().first()->text(), QStringLiteral("Show or hide lyrics"));
    EXPECT_EQ(scene.playerMenu()->actions().first()->shortcut().toString(QKeySequence::PortableText),
              QStringLiteral("Ctrl+L"));
    shoot(QStringLiteral("scene-player-menu"));
    ASSERT_TRUE(test::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    // The popup has to be gone before the next click, which would otherwise be spent on closing
    // it.
    ASSERT_TRUE(test::pumpUntil([&] { return !scene.playerMenu()->isVisible(); }, 5000));

    // Recording a shortcut takes every key out of the menus...
    window->row(SettingsPage::shortcuts)->click();
    auto* page = window->scrollArea()->findChild<ShortcutSettings*>();
    ASSERT_NE(page, nullptr);
    // Gives the newly shown page time to lay out, so that the click is aimed at the recorder's
    // final position.
    QTest::qWait(300);
    ASSERT_TRUE(test::click(page->row(PlayerShortcutAction::pin)->recorder()));
    ASSERT_TRUE(test::pumpUntil([&] { return shortcuts.recording() == PlayerShortcutAction::pin; }, 5000));
    // An action without a shortcut yields an empty string, so a single key left on either menu
    // fails here with its name in the message.
    for (QMenu* menu : {scene.playbackMenu(), scene.playerMenu()}) {
        for (const QString& keys : keysShown(menu)) {
            EXPECT_TRUE(keys.isEmpty()) << keys.toStdString();
        }
    }
    ASSERT_TRUE(openPlayerMenu());
    shoot(QStringLiteral("scene-recording-menu"));
    // The open menu has the keys; Escape closes it, recording goes on.
    ASSERT_TRUE(test::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    // An open popup menu takes the keyboard, so this first Escape goes to the menu and not to the
    // recorder behind it.
    ASSERT_TRUE(test::pumpUntil([&] { return !scene.playerMenu()->isVisible(); }, 5000));
    // Leaves time for a stray effect of that Escape to arrive. Without the pause the next check
    // could pass before the recording had been ended by mistake.
    QTest::qWait(200);
    EXPECT_EQ(shortcuts.recording(), PlayerShortcutAction::pin);
    // ...and Escape to the window ends it and brings them back.
    ASSERT_TRUE(test::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(test::pumpUntil([&] { return !shortcuts.recording(); }, 5000));
    // The first item is the one whose Ctrl+L was checked before recording began, so this compares
    // the menu with its own earlier state.
    EXPECT_EQ(keysShown(scene.playerMenu()).first(), QStringLiteral("Ctrl+L"));
    EXPECT_EQ(keysShown(scene.playbackMenu()),
              (QStringList{QStringLiteral("Space"), QStringLiteral("Ctrl+Right"), QStringLiteral("Ctrl+Left")}));
    // Escape ended the recording without being taken as the new key: the pin action still has its
    // default binding.
    EXPECT_EQ(shortcuts.binding(PlayerShortcutAction::pin),
              PlayerShortcuts::defaultBindings().value(QStringLiteral("pin")));

    // Typing "lrclib" into the search leaves only the About row.
    ASSERT_TRUE(test::click(window->searchField()));
    // Typing must wait for the focus. Letters sent earlier would go to another widget, where they
    // could act as shortcuts and spoil the check on performed actions.
    ASSERT_TRUE(test::pumpUntil([&] { return window->searchField()->hasFocus(); }, 5000));
    ASSERT_TRUE(test::xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("lrclib")}));
    // The letters arrive one by one through the event loop, so the rows are looked at only once
    // the whole word is in the field.
    ASSERT_TRUE(test::pumpUntil([&] { return window->searchField()->text() == QLatin1String("lrclib"); }, 5000));
    // The comparison works both ways: the About row has to be visible, and a row of another page
    // that stays visible fails too.
    for (SettingsPage p : SettingsPages::availablePages()) {
        EXPECT_EQ(window->row(p)->isVisible(), p == SettingsPage::about) << SettingsPages::id(p).toStdString();
    }
    EXPECT_EQ(window->page(), SettingsPage::shortcuts) << "the detail stays";
    shoot(QStringLiteral("scene-search-lrclib"));
    // The typed letters went to the field, never to a shortcut.
    EXPECT_TRUE(performed.isEmpty());
    // Opening the window, changing the page, recording and searching are not edits, so the host
    // must have received no writes by now.
    EXPECT_TRUE(model.writes.isEmpty()) << model.writes.join(u',').toStdString();

    // The tray's "Settings…" and the player's "Versetide Settings…", wired as
    // the application wires them, open this same window.
    test::SettingsMenus menus(scene, temp.defaults());

    // Finds the item by its exact text, opens the menu and clicks the item with the real pointer.
    // popup() is used because it returns at once, while exec() would block before the click could
    // be sent. The result is false if the item is absent, the menu doesn't show or xdotool fails.
    // True means only that the click was sent, so callers wait for its effect themselves.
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
        return test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                              QStringLiteral("click"), QStringLiteral("1")});
    };
    // Closed first, so that the window becoming visible can only come from the menu item chosen
    // next.
    window->close();
    ASSERT_TRUE(chooseFrom(menus.tray, QStringLiteral("Settings…")));
    ASSERT_TRUE(test::pumpUntil([&] { return window->isVisible(); }, 5000)) << "the tray's Settings…";
    // The pointer taken at the start must still match: closing hides the window, and opening
    // brings the same object back instead of building a second one.
    EXPECT_EQ(scene.window(), window);
    window->close();
    ASSERT_TRUE(chooseFrom(menus.playerActions, QStringLiteral("Versetide Settings…")));
    ASSERT_TRUE(test::pumpUntil([&] { return window->isVisible(); }, 5000)) << "the player's Versetide Settings…";
    EXPECT_EQ(scene.window(), window);
    // The window was left on the shortcuts page with "lrclib" in the search field. Reopening has
    // to drop both, so the page is General and the field is empty.
    EXPECT_EQ(window->page(), SettingsPage::general) << "the same window, started over";
    EXPECT_TRUE(window->searchField()->text().isEmpty());
}

// The numbers xwininfo prints for a window: "Absolute upper-left X" and so on.
int windowInfo(const QString& info, const QString& field)
{
    // The field name is escaped so that it is matched literally. From "Absolute upper-left X:
    // 190" the capture is 190, and a minus sign is kept for windows partly off the screen. The
    // match is case-sensitive, so "Width" does not pick up xwininfo's "Border width" line. A field
    // that isn't found gives -1.
    const QRegularExpression line(QRegularExpression::escape(field) + QStringLiteral(":\\s+(-?\\d+)"));
    const auto match = line.match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The window's frame on screen, the window manager's decoration included.
QRect frameOnScreen(const QWidget& window)
{
    // The window must already have a native handle, because its id is what xwininfo is asked
    // about.
    const QString id = QString::number(window.windowHandle()->winId());
    const QString info = test::runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const QRect client(windowInfo(info, QStringLiteral("Absolute upper-left X")),
                       windowInfo(info, QStringLiteral("Absolute upper-left Y")),
                       windowInfo(info, QStringLiteral("Width")), windowInfo(info, QStringLiteral("Height")));
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QStringList extents =
        test::windowProperty(window, QStringLiteral("_NET_FRAME_EXTENTS")).section(u'=', 1).split(u',');
    // Without the property there is no "=" in the text, so the split gives one empty entry and the
    // bare client area is returned.
    if (extents.size() != 4) {
        return client;
    }
    // The property's order is left, right, top, bottom, while adjusted() takes left, top, right,
    // bottom, so the middle two swap. With extents 1, 1, 20, 5 a 900 by 720 client at (190, 100)
    // becomes a 902 by 745 frame at (189, 80).
    return client.adjusted(-extents[0].trimmed().toInt(), -extents[2].trimmed().toInt(), extents[1].trimmed().toInt(),
                           extents[3].trimmed().toInt());
}

// The stacking order the window manager keeps, bottom to top.
QStringList stacking()
{
    // The window manager keeps this root property, so the order read here is its own and not what
    // Qt assumes. The ids follow a "#" and are separated by commas.
    const QString list = test::runProgram(QStringLiteral("xprop"),
                                          {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QStringList ids;
    for (const QString& id : list.section(u'#', 1).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        // Base 16 accepts the "0x" prefix. The id is stored in decimal to compare equal to
        // QString::number(winId()): 0x1400007 becomes "20971527". Text that is not a number is
        // left out.
        const qulonglong value = id.trimmed().toULongLong(&ok, 16);
        if (ok) {
            ids.append(QString::number(value));
        }
    }
    return ids;
}

// WM_STATE is set by the window manager, so "Normal" or "Iconic" in the text tells what became of
// the window and not merely what Qt requested.
QString wmState(const QWidget& window)
{
    return test::windowProperty(window, QStringLiteral("WM_STATE"));
}

TEST(SettingsSceneDesktopTest, OpensCentredInFrontOfThePinnedPlayer)
{
    if (qEnvironmentVariableIsSet(insideVariable)) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    // xprop and xwininfo join the list here because stacking(), wmState() and frameOnScreen() read
    // the window manager's view through them.
    const QString missing =
        test::XDisplay::missingProgram({QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("xdotool"),
                                        QStringLiteral("xprop"), QStringLiteral("xwininfo"), QStringLiteral("import")});
    if (!missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    }
    test::XDisplay display(QSize(1280, 900));
    ASSERT_TRUE(display.start()) << display.failure().toStdString();
    QDir().mkpath(shotsFolder());
    const auto result = display.runInside(QStringLiteral("SettingsSceneDesktopTest.InFrontInsideX"),
                                          QString::fromLatin1(insideVariable));
    ASSERT_TRUE(result.passed()) << result.output.toStdString();
    EXPECT_TRUE(QFile::exists(shotsFolder() + QStringLiteral("/scene-over-pinned-player.png")));
}

TEST(SettingsSceneDesktopTest, InFrontInsideX)
{
    if (!qEnvironmentVariableIsSet(insideVariable) || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    test::PreviewSettingsApp preview;
    VersetideApp& app = preview.app;
    PlayerModel* model = preview.model.get();
    // Held as a reference to the pointer itself, so the scene is looked up later, after the
    // settings have been opened.
    const std::unique_ptr<SettingsScene>& scene = preview.scene;
    PlayerOverlayPanel* panel = test::launchPreview(*model, app);
    ASSERT_NE(panel, nullptr) << "the player shows";
    // The player, pinned, in the middle of the screen, where the settings
    // come.
    model->setPinned(true);
    model->applyPin();
    panel->move(320, 230);
    // The stacking check means something only once the window manager holds the player above
    // normal windows. Until this state is set, an ordinary window could pass in front of it.
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            return test::windowProperty(*panel, QStringLiteral("_NET_WM_STATE"))
                .contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
        },
        5000));

    const QString panelID = QString::number(panel->windowHandle()->winId());
    const QRect screen = panel->screen()->availableGeometry();
    // Shared by the first opening and the reopening, with `when` telling them apart in the
    // messages. It returns nothing because the ASSERT macros need a void function, and a failed
    // one leaves only this lambda.
    const auto checkOpened = [&](const char* when) {
        QWidget* window = app.settingsWindow();
        ASSERT_NE(window, nullptr) << when;
        ASSERT_TRUE(
            test::pumpUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 5000))
            << when;
        // Read anew on each call, so the check follows the native window that is shown at that
        // moment.
        const QString id = QString::number(window->windowHandle()->winId());
        // In front of the pinned player...
        EXPECT_TRUE(test::pumpUntil(
            [&] {
                const QStringList order = stacking();
                // indexOf() gives -1 for an id that is not listed. The contains() check keeps a
                // missing player from counting as behind, and missing settings fail by themselves,
                // as -1 is greater than no index.
                return order.contains(panelID) && order.indexOf(id) > order.indexOf(panelID);
            },
            5000))
            << when << ": " << stacking().join(u' ').toStdString() << " player " << panelID.toStdString();
        // ...and centred on its screen, inside it.
        QTest::qWait(300);
        // Taken after the pause, so that the window manager has had time to add its frame and
        // place the window.
        const QRect frame = frameOnScreen(*window);
        EXPECT_TRUE(screen.contains(frame)) << when;
        // A hidden window has no frame yet: its own area is what is centred.
        const QRect client = window->geometry();
        EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1) << when;
        // The client area is what gets centred, so the frame's centre is off by up to half the
        // decoration's height. With 25 pixels of decoration around 720 the allowance is 25 / 2 + 1
        // = 13 pixels. Sideways a single pixel is allowed, for rounding.
        EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), (frame.height() - client.height()) / 2 + 1)
            << when;
    };
    app.openWindow(QStringLiteral("settings"));
    checkOpened("first opened");
    QWidget* window = app.settingsWindow();
    shoot(QStringLiteral("scene-over-pinned-player"));

    // Minimising it leaves the player where it is, and the player's
    // minimising leaves it.
    window->showMinimized();
    ASSERT_TRUE(test::pumpUntil([&] { return wmState(*window).contains(QStringLiteral("Iconic")); }, 5000));
    // Gives the player time to follow the settings into the minimised state, if the two were tied
    // together, before its own state is read.
    QTest::qWait(300);
    EXPECT_TRUE(wmState(*panel).contains(QStringLiteral("Normal"))) << wmState(*panel).toStdString();
    app.openWindow(QStringLiteral("settings"));
    // Opening while minimised has to restore the window, not merely leave it iconic in the task
    // list.
    ASSERT_TRUE(test::pumpUntil([&] { return wmState(*window).contains(QStringLiteral("Normal")); }, 5000));

    // Moved away, closed and opened again: centred again, still in front.
    window->move(0, 0);
    QTest::qWait(300);
    window->close();
    // The reopening counts as one only if the window was really hidden before it.
    ASSERT_TRUE(test::pumpUntil([&] { return !window->isVisible(); }, 5000));
    app.openWindow(QStringLiteral("settings"));
    checkOpened("opened again");

    // A real wheel over a slider, a picker or a segmented choice scrolls the
    // page and leaves the setting.
    model->setWidgetBackground(WidgetBackground::dynamic);
    PlayerSettings* settings = scene->window();
    settings->showPage(SettingsPage::player);
    auto* floating = settings->scrollArea()->findChild<FloatingPlayerSettings*>();
    auto* lyrics = settings->scrollArea()->findChild<LyricsSettings*>();
    ASSERT_TRUE(floating && lyrics);
    // Returns a reader for one slider. The pointer is captured by value, as the parameter is gone
    // by the time the reader is called. Values are turned into text so that sliders, the picker
    // and the segmented choice can share one table.
    const auto sliderValue = [](SettingsSlider* s) { return [s] { return QString::number(s->currentValue()); }; };
    const struct {
        const char* name;
        QWidget* control;
        std::function<QString()> value;
    } controls[] = {
        {"saturation slider", floating->saturationSlider(), sliderValue(floating->saturationSlider())},
        {"frame rate picker", floating->frameRatePicker(), [&] { return floating->frameRatePicker()->currentText(); }},
        {"timing choice", lyrics->timingChoice(), [&] { return lyrics->timingChoice()->selection().toString(); }},
        {"lyric size slider", lyrics->sizeSlider(), sliderValue(lyrics->sizeSlider())},
    };
    QScrollBar* bar = settings->scrollArea()->verticalScrollBar();
    for (const auto& c : controls) {
        // The margin of 150 keeps the control away from the top and bottom edges where the page
        // allows it, so that the pointer lands on it.
        settings->scrollArea()->ensureWidgetVisible(c.control, 0, 150);
        QTest::qWait(200);
        const int scrolled = bar->value();
        const QString before = c.value();
        // At the bottom the page could not scroll further down, and the check below would fail for
        // a reason that has nothing to do with the control.
        ASSERT_LT(scrolled, bar->maximum()) << c.name << ": room to scroll";
        const QPoint at = c.control->mapToGlobal(c.control->rect().center());
        // X reports the wheel as button presses, and button 5 is one notch down. The pointer is
        // moved first, because the event goes to whatever lies under it.
        ASSERT_TRUE(test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                   QStringLiteral("click"), QStringLiteral("5")}));
        EXPECT_TRUE(test::pumpUntil([&] { return bar->value() > scrolled; }, 3000)) << c.name << ": the page scrolls";
        // Read only after the page has moved, so the wheel event has been handled by then and a
        // change to the setting would show.
        EXPECT_EQ(c.value(), before) << c.name;
        // Scrolling past a control must not give it the focus either, or later key presses would
        // change it.
        EXPECT_FALSE(c.control->hasFocus()) << c.name;
    }
    shoot(QStringLiteral("scene-wheel-scrolled"));
}

// Carries the screenshot prefix to the inner case, which runs twice. Different prefixes keep the
// second run from overwriting the pictures of the first.
const char* popoverShotVariable = "VT_POPOVER_SHOT";

TEST(SettingsSceneDesktopTest, PopoversOpenInFrontOfThePinnedPlayer)
{
    if (qEnvironmentVariableIsSet(insideVariable)) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    const QString missing =
        test::XDisplay::missingProgram({QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("xcompmgr"),
                                        QStringLiteral("xdotool"), QStringLiteral("xprop"), QStringLiteral("import")});
    if (!missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    }
    test::XDisplay display(QSize(1280, 900));
    ASSERT_TRUE(display.start()) << display.failure().toStdString();
    QDir().mkpath(shotsFolder());
    // Without a compositor, then with one that draws shadows.
    for (const char* shot : {"scene-popovers", "scene-popovers-composited"}) {
        // The compositor is started on the same display and stays for the run that follows, so the
        // plain run has to come first. The names are wrapped in QLatin1String because comparing
        // two const char* would compare addresses.
        if (QLatin1String(shot) == QLatin1String("scene-popovers-composited")) {
            ASSERT_TRUE(display.startCompositor(QStringLiteral("xcompmgr"), {QStringLiteral("-c")}))
                << display.failure().toStdString();
        }
        QProcessEnvironment extra;
        extra.insert(QString::fromLatin1(popoverShotVariable), QString::fromLatin1(shot));
        const auto result = display.runInside(QStringLiteral("SettingsSceneDesktopTest.PopoversInsideX"),
                                              QString::fromLatin1(insideVariable), extra);
        ASSERT_TRUE(result.passed()) << shot << ": " << result.output.toStdString();
    }
}

TEST(SettingsSceneDesktopTest, PopoversInsideX)
{
    if (!qEnvironmentVariableIsSet(insideVariable) || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    const QString shotName = qEnvironmentVariable(popoverShotVariable);
    test::PreviewSettingsApp preview;
    VersetideApp& app = preview.app;
    PlayerModel* model = preview.model.get();
    preview.loginItem = std::make_shared<test::ScriptedLoginItem>();
    PlayerOverlayPanel* panel = test::launchPreview(*model, app);
    ASSERT_NE(panel, nullptr) << "the player shows";
    model->setPinned(true);
    model->applyPin();
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            return test::windowProperty(*panel, QStringLiteral("_NET_WM_STATE"))
                .contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
        },
        5000));
    // Opened as the tray opens it.
    app.openWindow(QStringLiteral("settings"));
    PlayerSettings* settings = preview.scene->window();
    // Being active is required as well as exposed, since the Escape that closes each bubble goes
    // to the focused window.
    ASSERT_TRUE(test::pumpUntil(
        [&] { return settings->windowHandle() && settings->windowHandle()->isExposed() && settings->isActiveWindow(); },
        5000));
    const QString panelID = QString::number(panel->windowHandle()->winId());
    const QString settingsID = QString::number(settings->windowHandle()->winId());
    // Compares positions in the bottom-to-top list and is false while the player is missing from
    // it. It is asked before, during and after each bubble, so that opening or closing one can't
    // change the order unnoticed.
    const auto settingsInFront = [&] {
        const QStringList order = stacking();
        return order.contains(panelID) && order.indexOf(settingsID) > order.indexOf(panelID);
    };
    ASSERT_TRUE(test::pumpUntil(settingsInFront, 5000)) << stacking().join(u' ').toStdString();
    QTest::qWait(500);

    // Shows the page first, then picks the button by its accessible name, since several buttons
    // may be of this type. The return type is spelled out because the branches return different
    // pointer types. A null result is reported by the caller.
    const auto launchAtLogin = [&]() -> QAbstractButton* {
        settings->showPage(SettingsPage::general);
        for (auto* button : settings->findChildren<SettingsInformation*>()) {
            if (button->accessibleName() == QLatin1String("About Launch at Login")) {
                return button;
            }
        }
        return nullptr;
    };
    // Each step may come back null, so the page and its Spotifast section are both checked before
    // the button is asked for.
    const auto spotifastSetup = [&]() -> QAbstractButton* {
        settings->showPage(SettingsPage::integrations);
        auto* page = settings->scrollArea()->findChild<IntegrationSettings*>();
        return page && page->spotifast() ? page->spotifast()->informationButton() : nullptr;
    };
    // Holds functions and not buttons, because each one switches the page. Called inside the loop,
    // they leave the right page showing while its own bubble is tested.
    const struct {
        const char* name;
        std::function<QAbstractButton*()> opener;
    } openers[] = {{"launch-at-login", launchAtLogin}, {"spotifast-setup", spotifastSetup}};
    for (const auto& o : openers) {
        QAbstractButton* opener = o.opener();
        ASSERT_NE(opener, nullptr) << o.name;
        settings->scrollArea()->ensureWidgetVisible(opener, 0, 200);
        QTest::qWait(300);
        // The player right where the bubble comes, behind the settings.
        const QPoint below = opener->mapToGlobal(QPoint(opener->width() / 2, opener->height()));
        // Puts the player's corner 320 pixels left of the middle of the button's lower edge and 60
        // above it. For an edge point at (600, 400) that is (280, 340), so the player spreads to
        // both sides and downwards from the button.
        panel->move(below.x() - 320, below.y() - 60);
        QTest::qWait(300);
        // Moving the player must not have raised it, or the bubble would be tested from the wrong
        // starting order.
        ASSERT_TRUE(settingsInFront()) << o.name;

        // A QPointer turns null if the popover is deleted on closing, which lets the wait after
        // Escape accept both a hidden and a destroyed bubble.
        const QPointer<SettingsPopover> popover = test::openBubble(opener, test::click);
        ASSERT_TRUE(popover) << o.name;
        QTest::qWait(500);
        const QRect bubble = popover->frameGeometry();
        // Proves that the test has something to show: a bubble 200 pixels tall needs the player
        // under more than 100 of them. If the two don't meet at all, the intersection is empty and
        // its height is 0.
        ASSERT_GT(QRect(panel->frameGeometry()).intersected(bubble).height(), bubble.height() / 2)
            << o.name << ": the player lies under the bubble";
        const QString name = shotName + u'-' + QString::fromLatin1(o.name);
        shoot(name);
        const QImage shot(shotsFolder() + u'/' + name + QStringLiteral(".png"));
        ASSERT_FALSE(shot.isNull()) << o.name;
        // grab() renders the popover by itself, whatever covers it on screen, so a covered bubble
        // would differ from the screenshot. The shot shows the whole root window, so the bubble's
        // screen position serves as its position in the image. The limit below 1 leaves room for
        // small differences.
        EXPECT_GT(test::shownShare(shot, popover->grab().toImage(), bubble.topLeft()), 0.95)
            << o.name << ": the bubble shows, in front of the player";
        EXPECT_TRUE(settingsInFront()) << o.name << ": " << stacking().join(u' ').toStdString();

        ASSERT_TRUE(test::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(test::pumpUntil([&] { return !popover || !popover->isVisible(); }, 5000)) << o.name;
        // Lets the window manager finish any restacking that the closing sets off before the order
        // is read once more.
        QTest::qWait(300);
        EXPECT_TRUE(settingsInFront()) << o.name << ": closing it leaves the stacking";
    }
}

} // namespace
} // namespace vt
