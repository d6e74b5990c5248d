/*
 * Builds a PlayerMenu over a fake host and checks the texts, enabled states, order and shortcuts
 * of its actions. The tests set the fake's song, playing and window fields, then let the menu
 * catch up through notify() or aboutToShow. Two helpers read the result back, one as a flat list
 * of visible items and one as a single action to trigger. Triggered actions leave their trace in
 * the fake's list of calls.
 */
#include "shell/PlayerMenu.h"

#include "support/FakePlayerMenuHost.h"

#include <gtest/gtest.h>

using namespace vt;
using vt::test::FakePlayerMenuHost;

namespace {

// The visible items as "text", "-" for a divider, with a "(off)" mark for a
// disabled one.
QStringList items(const QMenu& menu)
{
    QStringList out;
    for (const QAction* action : menu.actions()) {
        if (!action->isVisible()) {
            continue;
        }
        if (action->isSeparator()) {
            out.append(QStringLiteral("-"));
        } else {
            out.append(action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
        }
    }
    return out;
}

// Matches the action's raw text, so callers pass no "(off)" mark and a disabled item is still
// found. Null means the item is either missing or hidden.
QAction* item(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->isVisible() && action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

MusicSnapshot song(const QString& title, const QString& artist)
{
    MusicSnapshot s;
    s.title = title;
    s.artist = artist;
    // Play or Pause does not follow this flag: ItemsFollowTheSong clears only host.playing, and
    // the menu then offers Play.
    s.isPlaying = true;
    return s;
}

} // namespace

TEST(PlayerMenuTest, ItemsFollowTheSong)
{
    FakePlayerMenuHost host;
    PlayerMenu menu(host);
    EXPECT_EQ(
        items(menu),
        (QStringList{QStringLiteral("Show Player"), QStringLiteral("Play (off)"), QStringLiteral("Next Track (off)"),
                     QStringLiteral("Previous Track (off)"), QStringLiteral("-"), QStringLiteral("Settings…"),
                     QStringLiteral("-"), QStringLiteral("Quit Versetide")}));

    host.song = song(QStringLiteral("Afterglow"), QStringLiteral("Neon Atlas"));
    host.playing = true;
    host.notify();
    EXPECT_EQ(items(menu),
              (QStringList{QStringLiteral("Afterglow (off)"), QStringLiteral("Neon Atlas (off)"), QStringLiteral("-"),
                           QStringLiteral("Show Player"), QStringLiteral("Pause"), QStringLiteral("Next Track"),
                           QStringLiteral("Previous Track"), QStringLiteral("-"), QStringLiteral("Settings…"),
                           QStringLiteral("-"), QStringLiteral("Quit Versetide")}));

    // Paused, or asleep: the model no longer counts it as playing.
    host.playing = false;
    host.notify();
    EXPECT_TRUE(item(menu, QStringLiteral("Play")));
    EXPECT_FALSE(item(menu, QStringLiteral("Pause")));

    // Opening the menu brings it up to date without a notification.
    host.song.reset();
    emit menu.aboutToShow();
    // With "Show Player" first again, the title, the artist and their divider have all gone from
    // view.
    EXPECT_EQ(items(menu).first(), QStringLiteral("Show Player"));
}

TEST(PlayerMenuTest, SongTextsAreShownAsTheyAre)
{
    FakePlayerMenuHost host;
    // In a QAction's text a single ampersand marks a mnemonic and a tab starts the shortcut
    // column. The ampersand is therefore doubled and the tab becomes a space, while the artist's
    // tags stay as literal text.
    host.song = song(QStringLiteral("Rock & Roll\tLive"), QStringLiteral("<b>A&B</b>"));
    PlayerMenu menu(host);
    const QStringList shown = items(menu);
    EXPECT_EQ(shown.at(0), QStringLiteral("Rock && Roll Live (off)")) << "no mnemonic, no shortcut column";
    EXPECT_EQ(shown.at(1), QStringLiteral("<b>A&&B</b> (off)"));
}

TEST(PlayerMenuTest, LongSongTextsAreElidedToABoundedWidth)
{
    FakePlayerMenuHost host;
    // The title is 10,000 characters and the artist 4 x 25,000 = 100,000. Escaping before eliding
    // could cut a doubled ampersand in half and leave a mnemonic marker.
    host.song = song(QString(10'000, u'T'), QStringLiteral("A&B ").repeated(25'000));
    PlayerMenu menu(host);
    const QStringList shown = items(menu);
    EXPECT_TRUE(shown.at(0).startsWith(QStringLiteral("TTTT"))) << "the title's start stays";
    EXPECT_TRUE(shown.at(0).endsWith(QStringLiteral("… (off)")));
    EXPECT_TRUE(shown.at(1).startsWith(QStringLiteral("A&&B A&&B"))) << "eliding comes before the escaping";
    EXPECT_LE(menu.sizeHint().width(), 600);

    // Short texts keep their own width.
    host.song = song(QStringLiteral("Afterglow"), QStringLiteral("Neon Atlas"));
    host.notify();
    EXPECT_EQ(items(menu).at(0), QStringLiteral("Afterglow (off)"));
    // The menu has to shrink again after the long song, not keep its widest size.
    EXPECT_LE(menu.sizeHint().width(), 400);
}

TEST(PlayerMenuTest, ActionsReachTheHost)
{
    FakePlayerMenuHost host;
    host.song = song(QStringLiteral("Afterglow"), QStringLiteral("Neon Atlas"));
    host.playing = true;
    PlayerMenu menu(host);
    struct Case {
        const char* item;
        bool window;
        QStringList calls;
    };
    // Each list is compared whole, so the order counts too: the window is opened or shown before
    // the application is activated. "Show Player" has two rows because its first call depends on
    // whether a player window exists.
    const Case cases[] = {
        {"Show Player", false, {QStringLiteral("openWindow player"), QStringLiteral("activate")}},
        {"Show Player", true, {QStringLiteral("showPlayer"), QStringLiteral("activate")}},
        {"Pause", true, {QStringLiteral("perform togglePlayback")}},
        {"Next Track", true, {QStringLiteral("perform next")}},
        {"Previous Track", true, {QStringLiteral("perform previous")}},
        {"Settings…", false, {QStringLiteral("openWindow settings"), QStringLiteral("activate")}},
        {"Quit Versetide", true, {QStringLiteral("terminate")}},
    };
    for (const Case& c : cases) {
        // No notify() follows, so the "Show Player" rows pass only if the menu looks for the
        // window when the action is triggered.
        host.window = c.window;
        host.calls.clear();
        QAction* action = item(menu, QString::fromUtf8(c.item));
        ASSERT_TRUE(action) << c.item;
        action->trigger();
        EXPECT_EQ(host.calls, c.calls) << c.item;
    }

    host.calls.clear();
    // The song lines are disabled, and Qt ignores trigger() on a disabled action.
    item(menu, QStringLiteral("Afterglow"))->trigger();
    EXPECT_TRUE(host.calls.isEmpty()) << "the song lines do nothing";
}

TEST(PlayerMenuTest, KeyEquivalentsAreShownForSettingsAndQuit)
{
    FakePlayerMenuHost host;
    PlayerMenu menu(host);
    QAction* settings = item(menu, QStringLiteral("Settings…"));
    QAction* quit = item(menu, QStringLiteral("Quit Versetide"));
    ASSERT_TRUE(settings && quit);
    EXPECT_EQ(settings->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (QAction* action : {settings, quit}) {
        // With this context a key press counts only while the action's own widget has focus.
        EXPECT_EQ(action->shortcutContext(), Qt::WidgetShortcut) << "shown, not bound across the application";
        EXPECT_TRUE(action->isShortcutVisibleInContextMenu());
    }
    // Goes through the menu's own actions, not items(), so hidden entries and dividers are checked
    // as well.
    for (const QAction* action : menu.actions()) {
        if (action != settings && action != quit) {
            EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
        }
    }
}
