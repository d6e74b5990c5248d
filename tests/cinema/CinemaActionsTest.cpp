/*
 * Builds the player's menu over a fake host and a recording window, then reads and triggers it by
 * the titles a person sees. MenuRig::build() hands the host, the window and a set of counting
 * hooks to CinemaActions::populate() and returns the menu as an outline. Triggering an item
 * changes the host, gives the window an order or runs a hook, and the tests look there for the
 * effect. The menu is a snapshot: after a change of state its titles and items stay as they were
 * until build() runs again.
 */
#include "cinema/CinemaActions.h"

#include "core/PlatformWording.h"

#include "support/FakeCinemaHost.h"
#include "support/RecordingPlayerWindow.h"

#include <QMenu>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::FakeCinemaHost;
using vt::test::RecordingPlayerWindow;

namespace {

// The menu as a person reads it: titles, "-" for separators, "Title >" for
// submenus, "(off)" after a disabled item.
QStringList outline(const QMenu& menu)
{
    QStringList items;
    for (QAction* action : menu.actions()) {
        QString text = action->isSeparator() ? QStringLiteral("-") : action->text();
        if (action->menu()) {
            text += QStringLiteral(" >");
        }
        // Added after the submenu mark, so a disabled submenu would read "Title > (off)".
        if (!action->isEnabled()) {
            text += QStringLiteral(" (off)");
        }
        items.append(text);
    }
    return items;
}

// Compares the action's own text, without the " >" and "(off)" that outline() adds, so a submenu
// is found by its bare title. The first match wins, and null means there is none. Look an item up
// again after build(), since that replaces the menu's contents.
QAction* item(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == title) {
            return action;
        }
    }
    return nullptr;
}

// The checked option of a picker.
QString chosen(const QMenu& menu, const QString& picker)
{
    // A missing picker and one with nothing checked both give an empty string, so comparing the
    // result with a title fails in either case.
    QAction* submenu = item(menu, picker);
    if (!submenu || !submenu->menu()) {
        return {};
    }
    for (QAction* option : submenu->menu()->actions()) {
        if (option->isChecked()) {
            return option->text();
        }
    }
    return {};
}

// ASSERT needs a function that returns void, and it leaves only this helper. The test that called
// it goes on after the failure, so later expectations may fail as a result.
void choose(const QMenu& menu, const QString& picker, const QString& option)
{
    QAction* submenu = item(menu, picker);
    ASSERT_TRUE(submenu && submenu->menu()) << picker.toStdString();
    QAction* action = item(*submenu->menu(), option);
    ASSERT_NE(action, nullptr) << option.toStdString();
    action->trigger();
}

// Holds all that the menu acts on, with a counter or list for each hook. The hooks capture this,
// so the rig must stay in place for as long as its menu is used.
struct MenuRig {
    FakeCinemaHost host;
    RecordingPlayerWindow window;
    QMenu menu;
    int unavailable = 0;
    QStringList opened;
    int activations = 0;
    int terminations = 0;
    int settings = 0;
    bool withSettingsAction = false;

    MenuRig()
    {
        // By default a song is playing and the host has a window. Tests take these away to reach
        // the other states.
        host.play(200, 10);
        host.playerWindow = &window;
    }

    QStringList build()
    {
        // The local Hooks object is gone once build() returns, yet items are triggered later, so
        // what they run is what populate() kept of it.
        CinemaActions::Hooks hooks;
        hooks.unavailableLyrics = [this] { ++unavailable; };
        // Read here and not on trigger: setting the flag has no effect until the next build().
        if (withSettingsAction) {
            hooks.settingsAction = [this] { ++settings; };
        }
        hooks.openWindow = [this](const QString& id) { opened.append(id); };
        hooks.activate = [this] { ++activations; };
        hooks.terminate = [this] { ++terminations; };
        CinemaActions::populate(menu, host, hooks);
        return outline(menu);
    }
    void trigger(const QString& title)
    {
        QAction* action = item(menu, title);
        ASSERT_NE(action, nullptr) << title.toStdString();
        action->trigger();
    }
};

} // namespace

TEST(CinemaActionsTest, TheSeventeenItemsFollowTheModel)
{
    MenuRig rig;
    // The tint picker is listed with this background only, so it has to be set before the build
    // for all 17 entries, 13 items and 4 separators, to appear.
    rig.host.background = WidgetBackground::dynamicGlass;
    EXPECT_EQ(rig.build(),
              (QStringList{
                  QStringLiteral("Open current music app"),
                  QStringLiteral("-"),
                  QStringLiteral("Layout >"),
                  QStringLiteral("Background >"),
                  QStringLiteral("Tinted Glass tint >"),
                  QStringLiteral("\u2713 Always on Top"),
                  QStringLiteral("-"),
                  QStringLiteral("Hide media controls"),
                  QStringLiteral("Hide lyrics"),
                  QStringLiteral("Lyric size >"),
                  QStringLiteral("-"),
                  QStringLiteral("Enter full screen"),
                  QStringLiteral("Minimize"),
                  QStringLiteral("Hide widget"),
                  QStringLiteral("-"),
                  QStringLiteral("Versetide Settings\u2026"),
                  QStringLiteral("Quit Versetide"),
              }));
    EXPECT_EQ(chosen(rig.menu, QStringLiteral("Layout")), QStringLiteral("Full"));
    EXPECT_EQ(chosen(rig.menu, QStringLiteral("Background")), QStringLiteral("Tinted Glass"));
    EXPECT_EQ(chosen(rig.menu, QStringLiteral("Tinted Glass tint")), QStringLiteral("Black"));
    EXPECT_EQ(outline(*item(rig.menu, QStringLiteral("Lyric size"))->menu()),
              (QStringList{PlatformWording::smallerLyricsStep(), PlatformWording::largerLyricsStep(),
                           PlatformWording::resetLyricsStep()}));

    // The other states of each switchable title, and the optional items gone.
    rig.host.song.reset();
    rig.host.background = WidgetBackground::glass;
    rig.host.pin = false;
    rig.host.controlsVisible = false;
    rig.host.lyricsShown = false;
    rig.host.zoomed = true;
    rig.host.layout = PlayerLayoutMode::compact;
    const QStringList other = rig.build();
    EXPECT_EQ(
        other.mid(0, 9),
        (QStringList{QStringLiteral("Open current music app (off)"), QStringLiteral("-"), QStringLiteral("Layout >"),
                     QStringLiteral("Background >"), QStringLiteral("Always on Top"), QStringLiteral("-"),
                     QStringLiteral("Show media controls"), QStringLiteral("Show lyrics"), QStringLiteral("-")}));
    // The tint and lyric size pickers are both gone, which moves the full screen item from index
    // 11 to 9.
    EXPECT_EQ(other.at(9), QStringLiteral("Exit full screen"));
    EXPECT_EQ(chosen(rig.menu, QStringLiteral("Layout")), QStringLiteral("Compact"));
    EXPECT_EQ(chosen(rig.menu, QStringLiteral("Background")), QStringLiteral("Liquid Glass"));

    // No lines: the lyrics item reports instead of toggling; while lyrics
    // load it is disabled whatever its title.
    rig.host.lyricLines = false;
    rig.host.lyricsShown = true;
    EXPECT_TRUE(rig.build().contains(QStringLiteral("Lyrics unavailable")));
    EXPECT_FALSE(rig.build().contains(QStringLiteral("Lyric size >")));
    rig.trigger(QStringLiteral("Lyrics unavailable"));
    EXPECT_EQ(rig.unavailable, 1);
    // The trigger ran the hook and left the setting alone: lyrics are still switched on, though
    // there are no lines to show.
    EXPECT_TRUE(rig.host.lyricsShown);
    rig.host.shownPresentation = PlaybackPresentation::loadingLyrics();
    EXPECT_TRUE(rig.build().contains(QStringLiteral("Lyrics unavailable (off)")));
    // The title comes from the lines and the setting, the disabled state from the loading, so the
    // lines returning brings back "Hide lyrics" but not a working item.
    rig.host.lyricLines = true;
    EXPECT_TRUE(rig.build().contains(QStringLiteral("Hide lyrics (off)")));
}

TEST(CinemaActionsTest, ItemsActOnTheModelAndTheWindow)
{
    MenuRig rig;
    rig.host.application = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/player.desktop"));
    rig.build();
    rig.trigger(QStringLiteral("Open current music app"));
    // The host records the address it was asked to open, so exactly one entry also shows that a
    // single trigger opens it once.
    EXPECT_EQ(rig.host.opened, QList<QUrl>{*rig.host.application});

    choose(rig.menu, QStringLiteral("Layout"), QStringLiteral("Compact"));
    EXPECT_EQ(rig.host.layout, PlayerLayoutMode::compact);
    choose(rig.menu, QStringLiteral("Background"), QStringLiteral("Tinted Glass"));
    EXPECT_EQ(rig.host.background, WidgetBackground::dynamicGlass);
    // This call also rebuilds the menu for the next line. Without it the tint picker would not be
    // there, and choose() would fail.
    EXPECT_TRUE(rig.build().contains(QStringLiteral("Tinted Glass tint >"))) << "the tint appears on the next build";
    choose(rig.menu, QStringLiteral("Tinted Glass tint"), QStringLiteral("Artwork color"));
    EXPECT_EQ(rig.host.tone, DynamicGlassTone::colored);
    choose(rig.menu, QStringLiteral("Background"), QStringLiteral("Solid"));
    EXPECT_EQ(rig.host.background, WidgetBackground::standard);

    rig.build();
    // The check mark is part of the title here, so the lookup has to include it.
    rig.trigger(QStringLiteral("\u2713 Always on Top"));
    EXPECT_FALSE(rig.host.pin);
    EXPECT_EQ(rig.host.pinApplications, 1) << "the pin is applied";
    // This item and those below come from the same build, so they keep their titles while the host
    // changes under them.
    rig.trigger(QStringLiteral("Hide media controls"));
    EXPECT_FALSE(rig.host.controlsVisible);
    rig.trigger(QStringLiteral("Hide lyrics"));
    EXPECT_FALSE(rig.host.lyricsShown);
    // There are lyric lines, so the item switched the setting and did not report.
    EXPECT_EQ(rig.unavailable, 0);

    rig.trigger(QStringLiteral("Enter full screen"));
    // The order counts: the window gets its normal level and its behavior before it is told to
    // toggle full screen.
    EXPECT_EQ(rig.window.orders,
              (QStringList{QStringLiteral("level"), QStringLiteral("behavior"), QStringLiteral("toggleFullScreen")}));
    EXPECT_EQ(rig.window.level, PlayerWindow::normalLevel);
    EXPECT_EQ(rig.window.behavior, 132u);
    rig.trigger(QStringLiteral("Minimize"));
    EXPECT_TRUE(rig.window.miniaturizedState);
    rig.trigger(QStringLiteral("Hide widget"));
    EXPECT_FALSE(rig.window.visible);

    rig.trigger(QStringLiteral("Versetide Settings\u2026"));
    EXPECT_EQ(rig.opened, QStringList{QStringLiteral("settings")});
    EXPECT_EQ(rig.activations, 1);
    // Takes effect through the build() that follows.
    rig.withSettingsAction = true;
    rig.build();
    rig.trigger(QStringLiteral("Versetide Settings\u2026"));
    EXPECT_EQ(rig.settings, 1);
    EXPECT_EQ(rig.opened.size(), 1) << "the given settings action replaces opening by identifier";
    // The second activation shows that activate runs on both paths, whether settings open by
    // identifier or through the given action.
    EXPECT_EQ(rig.activations, 2);
    rig.trigger(QStringLiteral("Quit Versetide"));
    EXPECT_EQ(rig.terminations, 1);
}

TEST(CinemaActionsTest, WithoutAWindowOrApplicationNothingHappens)
{
    MenuRig rig;
    // The items must still be listed without a window, or trigger() would fail on its lookup. The
    // rig's own window remains, and its empty list shows that no order reached it.
    rig.host.playerWindow = nullptr;
    rig.build();
    for (const char* title : {"Open current music app", "Enter full screen", "Minimize", "Hide widget"}) {
        rig.trigger(QString::fromUtf8(title));
    }
    EXPECT_TRUE(rig.host.opened.isEmpty());
    EXPECT_TRUE(rig.window.orders.isEmpty());
}

TEST(CinemaActionsTest, LyricSizeStepsStayWithinBounds)
{
    struct Case {
        double from;
        QString title;
        double to;
    } cases[] = {
        {1.0, PlatformWording::largerLyricsStep(), 1.1},   {1.8, PlatformWording::largerLyricsStep(), 1.8},
        {0.65, PlatformWording::smallerLyricsStep(), 0.6}, {1.0, PlatformWording::smallerLyricsStep(), 0.9},
        {1.7, PlatformWording::resetLyricsStep(), 1.0},
    };
    for (const auto& c : cases) {
        // A new rig for each case, so no scale carries over from the one before.
        MenuRig rig;
        rig.host.fontScale = c.from;
        rig.build();
        QAction* action = item(*item(rig.menu, QStringLiteral("Lyric size"))->menu(), c.title);
        ASSERT_NE(action, nullptr) << c.title.toStdString();
        action->trigger();
        // Sums of 0.1 aren't exact in a double, hence the tolerance.
        EXPECT_NEAR(rig.host.fontScale, c.to, 1e-9) << c.from << " " << c.title.toStdString();
        EXPECT_TRUE(action->shortcut().isEmpty()) << "the keys are only part of the title";
    }
}

TEST(CinemaActionsTest, TheFullScreenItemShowsTheDesktopsKey)
{
    MenuRig rig;
    for (bool zoomed : {false, true}) {
        rig.host.zoomed = zoomed;
        rig.build();
        const QString title = zoomed ? QStringLiteral("Exit full screen") : QStringLiteral("Enter full screen");
        SCOPED_TRACE(title.toStdString());
        for (QAction* action : rig.menu.actions()) {
            // The full screen item is checked on its own below; no other entry may have a key, in
            // either state.
            if (action->text() == title) {
                continue;
            }
            EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
        }
        QAction* fullScreen = item(rig.menu, title);
        ASSERT_NE(fullScreen, nullptr);
        // Under this wording the item has no key, and continue goes on to the other zoom state
        // without the checks below.
        if constexpr (PlatformWording::macWording) {
            EXPECT_TRUE(fullScreen->shortcut().isEmpty());
            continue;
        }
        // The key the player's own filter takes, shown in the menu's key
        // column, and acting only while the menu has the keys.
        EXPECT_EQ(fullScreen->shortcut(), QKeySequence(Qt::Key_F11));
        EXPECT_EQ(fullScreen->shortcut().toString(QKeySequence::NativeText), QStringLiteral("F11"));
        EXPECT_TRUE(fullScreen->isShortcutVisibleInContextMenu());
        // Qt's default is Qt::WindowShortcut, under which the key would also act while another
        // widget in the window had the focus.
        EXPECT_EQ(fullScreen->shortcutContext(), Qt::WidgetShortcut);
    }
}
