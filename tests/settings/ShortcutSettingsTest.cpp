// The Shortcuts page over the real shortcut store, and the settings scene's
// menus that show the same bindings.

#include "settings/ShortcutSettings.h"
#include "settings/LiquidGlassSetting.h"
#include "settings/PlayerSettings.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsChoices.h"
#include "settings/SettingsScene.h"

#include "appstate/PlayerShortcuts.h"
#include "core/PlatformWording.h"

#include "support/FakeSettingsHost.h"
#include "support/FixedAccessibility.h"
#include "support/FixedWorkspace.h"
#include "support/ManualFrameClock.h"
#include "support/TempDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace vt {
namespace {

using A = PlayerShortcutAction;

// The label of a binding on this build: the Mac's symbols, or the keys as
// the desktop names them.
QString keys(const char* mac, const char* desktop)
{
    // The Mac's symbols lie outside Latin-1, so the text has to be read as UTF-8.
    return QString::fromUtf8(PlatformWording::macWording ? mac : desktop);
}

// The shortcuts and the glass setting both keep their values in temp's store, so temp is declared
// before them. Windows and scenes made in the tests hold pointers to these members and have to be
// destroyed before the fixture; as locals of a test body they are.
class ShortcutSettingsTest : public testing::Test {
protected:
    test::TempDefaults temp;
    PlayerShortcuts shortcuts{temp.defaults()};
    test::FakeSettingsHost model;
    LiquidGlassSetting liquidGlass{temp.defaults()};
    test::ManualFrameClock frameClock;
    test::FixedWorkspace workspace;
    test::FixedAccessibility accessibility;
    // Filled by the callback that the scene test passes to SettingsScene, in the order the actions
    // are performed.
    QList<A> performed;

    // Each call returns a new struct with pointers to the same fixture objects, so a change a test
    // makes through shortcuts is seen by whatever was built from it.
    SettingsServices services()
    {
        return {.model = &model,
                .liquidGlass = &liquidGlass,
                .workspace = &workspace,
                .frameClock = &frameClock,
                .shortcuts = &shortcuts};
    }

    // A key press as the window system delivers it: to the window first.
    static void press(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      const QString& text = {})
    {
        // windowHandle() is null until the widget has a native window, so the window must have
        // been shown before a key is pressed. sendEvent delivers at once, and the result can be
        // checked on the next line.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(window.windowHandle(), &event);
    }

    // Parses what the store holds now, on every call. A missing or unreadable value gives an empty
    // object, not a failure.
    QJsonObject stored()
    {
        return QJsonDocument::fromJson(
                   temp.defaults().object(QString::fromLatin1(PlayerShortcuts::storageKey)).toByteArray())
            .object();
    }

    // Gives one "text=keys" entry for each action; an action without a key ends in "=".
    // PortableText writes the same names on every platform, so the expected lists need no Mac
    // variant, unlike the labels that keys() chooses.
    static QStringList keysShown(QMenu* menu)
    {
        QStringList out;
        for (QAction* action : menu->actions()) {
            out.append(action->text() + u'=' + action->shortcut().toString(QKeySequence::PortableText));
        }
        return out;
    }
};

TEST_F(ShortcutSettingsTest, RowsListTheTenActionsWithTheirSymbolsAndLabels)
{
    // The page stands alone here and is never shown, so the checks below ask isHidden(), which
    // tells whether a widget was hidden on purpose. isVisible() would be false for all of them.
    ShortcutSettings page(shortcuts);
    QStringList groups;
    for (SettingsGroup* group : page.findChildren<SettingsGroup*>()) {
        groups.append(group->title());
    }
    EXPECT_EQ(groups,
              (QStringList{QStringLiteral("Player shortcuts"), QStringLiteral("Lyric size"), QStringLiteral("Playback"),
                           QStringLiteral("Customize")}));
    // The order is the page's own from top to bottom, and the loop compares by position. Lyrics,
    // larger and smaller share one symbol.
    const struct {
        A action;
        QString symbol;
    } rows[] = {
        {A::lyrics, QStringLiteral("text.alignleft")},      {A::controls, QStringLiteral("play.rectangle.fill")},
        {A::layout, QStringLiteral("rectangle.split.2x1")}, {A::pin, QStringLiteral("pin.fill")},
        {A::larger, QStringLiteral("text.alignleft")},      {A::smaller, QStringLiteral("text.alignleft")},
        {A::resetSize, QStringLiteral("textformat.size")},  {A::playPause, QStringLiteral("playpause.fill")},
        {A::next, QStringLiteral("forward.fill")},          {A::previous, QStringLiteral("backward.fill")},
    };
    // Has to stop the test on a mismatch, since the loop reads exactly ten rows by index.
    ASSERT_EQ(page.rows().size(), 10);
    for (int i = 0; i < 10; ++i) {
        ShortcutRow* row = page.rows().at(i);
        EXPECT_EQ(row->action(), rows[i].action);
        // The symbol is looked up by the row's title and not by its action, so rewording a title
        // affects this lookup as well.
        EXPECT_EQ(ShortcutRow::symbol(row->title()), rows[i].symbol) << row->title().toStdString();
        // The binding is an optional and is dereferenced unchecked; that holds because an
        // untouched store gives each of the ten actions its default.
        EXPECT_EQ(row->recorderText(), shortcuts.binding(row->action())->label());
        EXPECT_EQ(row->recorder()->accessibleName(), QStringLiteral("Change shortcut for ") + row->title());
        EXPECT_EQ(row->clearButton()->accessibleName(), QStringLiteral("Clear shortcut for ") + row->title());
        EXPECT_FALSE(row->clearButton()->isHidden());
    }
    EXPECT_EQ(page.row(A::playPause)->recorderText(), QStringLiteral("Space"));
    EXPECT_EQ(page.row(A::lyrics)->recorderText(), keys("⌘L", "Ctrl+L"));
    EXPECT_TRUE(page.messageLabel()->isHidden());
}

// One long session in which each stage starts from the bindings the stage before left behind, so
// the order of the blocks matters.
TEST_F(ShortcutSettingsTest, RecordingClearingAndRestoringStoreTheirJson)
{
    PlayerSettings window(services(), &accessibility);
    window.showPage(SettingsPage::shortcuts);
    window.show();
    // Besides showing the page, this makes sure that the native window press() sends its keys to
    // exists.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // In the scene test opening the window starts the shortcut monitor. There is no scene here, so
    // the test starts it itself, before the first key press.
    shortcuts.start(nullptr);
    // The page is found through the scroll area that holds it. The pointers to it and its rows are
    // used only until the window leaves the page near the end of the test.
    auto* page = window.scrollArea()->findChild<ShortcutSettings*>();
    ASSERT_NE(page, nullptr);
    ShortcutRow* lyrics = page->row(A::lyrics);
    ShortcutRow* pin = page->row(A::pin);

    // Click to record; a second click keeps recording and clears a message.
    QTest::mouseClick(lyrics->recorder(), Qt::LeftButton);
    EXPECT_EQ(shortcuts.recording(), A::lyrics);
    EXPECT_EQ(lyrics->recorderText(), QStringLiteral("Press keys…"));
    // Set by hand to have a message on show for the second click to clear.
    shortcuts.setMessage(QStringLiteral("Choose a different key."));
    EXPECT_FALSE(page->messageLabel()->isHidden());
    QTest::mouseClick(lyrics->recorder(), Qt::LeftButton);
    EXPECT_EQ(shortcuts.recording(), A::lyrics);
    EXPECT_TRUE(page->messageLabel()->isHidden());

    // A combination in use elsewhere: refused in orange, still recording.
    press(window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shortcuts.recording(), A::lyrics);
    ASSERT_FALSE(page->messageLabel()->isHidden());
    EXPECT_EQ(page->messageLabel()->text(),
              QStringLiteral("Already used by Pin or unpin player. Clear or change that shortcut first."));
    EXPECT_EQ(page->messageLabel()->palette().color(QPalette::WindowText), QColor(255, 149, 0));

    // A free one is stored.
    press(window, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(shortcuts.recording(), std::nullopt);
    EXPECT_TRUE(page->messageLabel()->isHidden());
    EXPECT_EQ(lyrics->recorderText(), keys("⌥⌘K", "Ctrl+Alt+K")) << "the keys just pressed";
    // The object under "lyrics" holds the key in lower case and the modifiers as one number with
    // the flags combined: Control is stored as command and Alt as option.
    EXPECT_EQ(stored().value(QStringLiteral("lyrics")).toObject(),
              (QJsonObject{{QStringLiteral("key"), QStringLiteral("k")},
                           {QStringLiteral("modifiers"),
                            double(PlayerShortcutBinding::option | PlayerShortcutBinding::command)}}));

    // Escape ends a recording and keeps the binding.
    QTest::mouseClick(pin->recorder(), Qt::LeftButton);
    press(window, Qt::Key_Escape);
    EXPECT_EQ(shortcuts.recording(), std::nullopt);
    // Still the default, since neither the refused combination nor the cancelled recording touched
    // it.
    EXPECT_EQ(pin->recorderText(), keys("⇧⌘P", "Ctrl+Shift+P"));

    // Delete while recording, and the clear button, remove the binding.
    QTest::mouseClick(pin->recorder(), Qt::LeftButton);
    press(window, Qt::Key_Backspace);
    EXPECT_EQ(pin->recorderText(), QStringLiteral("Record"));
    // With no binding left there is nothing to clear, so the button goes away until the row has
    // one again.
    EXPECT_TRUE(pin->clearButton()->isHidden());
    // A cleared action is absent from the stored object; it is not kept there with an empty value.
    EXPECT_FALSE(stored().contains(QStringLiteral("pin")));
    // The clear button works without a recording; this row was never clicked to record.
    QTest::mouseClick(page->row(A::next)->clearButton(), Qt::LeftButton);
    EXPECT_EQ(page->row(A::next)->recorderText(), QStringLiteral("Record"));
    EXPECT_FALSE(stored().contains(QStringLiteral("next")));

    // Restore brings every default back and stores them.
    QTest::mouseClick(page->restoreButton(), Qt::LeftButton);
    EXPECT_EQ(pin->recorderText(), keys("⇧⌘P", "Ctrl+Shift+P"));
    EXPECT_EQ(lyrics->recorderText(), keys("⌘L", "Ctrl+L"));
    // Compares the whole decoded set with the defaults, so an action that is missing or has
    // another key would show up, not just the rows read above.
    EXPECT_EQ(PlayerShortcuts::decode(QJsonDocument(stored()).toJson()), PlayerShortcuts::defaultBindings());

    // Leaving the page ends a recording and drops the message.
    QTest::mouseClick(lyrics->recorder(), Qt::LeftButton);
    shortcuts.setMessage(QStringLiteral("Choose a different key."));
    window.showPage(SettingsPage::general);
    EXPECT_EQ(shortcuts.recording(), std::nullopt);
    EXPECT_EQ(shortcuts.message(), std::nullopt);
    // So does closing the window.
    window.showPage(SettingsPage::shortcuts);
    // Started on the store directly, without a click, because the row pointers belong to the page
    // as it was before it was left.
    shortcuts.setRecording(A::next);
    window.close();
    EXPECT_EQ(shortcuts.recording(), std::nullopt);
}

TEST_F(ShortcutSettingsTest, SceneMenusShowTheBindingsAndLoseThemWhileRecording)
{
    SettingsScene scene(
        services(), nullptr, [this](A action) { performed.append(action); }, &accessibility);
    // Opens on a page other than the default, which the last check of this test relies on.
    scene.open(SettingsPage::about);
    ASSERT_NE(scene.window(), nullptr);
    EXPECT_EQ(scene.window()->page(), SettingsPage::about);
    EXPECT_EQ(scene.window()->objectName(), QStringLiteral("settings"));
    EXPECT_EQ(scene.window()->windowTitle(), QStringLiteral("Versetide Settings"));
    EXPECT_TRUE(shortcuts.isMonitoring()) << "opening starts the shortcut monitor";

    QStringList menus;
    for (QAction* menu : scene.menuBar()->actions()) {
        menus.append(menu->text());
    }
    EXPECT_EQ(menus, (QStringList{QStringLiteral("Versetide"), QStringLiteral("Playback"), QStringLiteral("Player")}));
    QMenu* application = scene.menuBar()->actions().first()->menu();
    EXPECT_EQ(keysShown(application), QStringList{QStringLiteral("Settings…=Ctrl+,")});
    EXPECT_EQ(keysShown(scene.playbackMenu()),
              (QStringList{QStringLiteral("Play or pause=Space"), QStringLiteral("Next track=Ctrl+Right"),
                           QStringLiteral("Previous track=Ctrl+Left")}));
    EXPECT_EQ(keysShown(scene.playerMenu()),
              (QStringList{QStringLiteral("Show or hide lyrics=Ctrl+L"),
                           QStringLiteral("Show or hide media controls=Ctrl+Shift+M"),
                           QStringLiteral("Switch player layout=Ctrl+Shift+C"),
                           QStringLiteral("Pin or unpin player=Ctrl+Shift+P"), QStringLiteral("Larger lyrics=Ctrl+="),
                           QStringLiteral("Smaller lyrics=Ctrl+-"), QStringLiteral("Reset lyric size=Ctrl+0")}));
    // Shown only: the menu keeps them to itself; the monitor answers keys.
    for (QAction* action : scene.playerMenu()->actions()) {
        EXPECT_EQ(action->shortcutContext(), Qt::WidgetShortcut);
    }

    // Recording removes every key; ending it brings them back.
    shortcuts.setRecording(A::pin);
    for (QMenu* menu : {scene.playbackMenu(), scene.playerMenu()}) {
        for (QAction* action : menu->actions()) {
            EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
        }
    }
    shortcuts.setRecording(std::nullopt);
    // The first item stands for the rest; it is the lyrics action with its default key.
    EXPECT_EQ(scene.playerMenu()->actions().first()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));

    // A cleared binding: no key, and the item still works.
    shortcuts.clear(A::next);
    // Index 1 is "Next track", after "Play or pause", as the list checked above shows.
    QAction* next = scene.playbackMenu()->actions().at(1);
    EXPECT_TRUE(next->shortcut().isEmpty());
    next->trigger();
    // Exactly one entry: the recording, its end and the clearing performed nothing, and the
    // trigger reached the callback once.
    EXPECT_EQ(performed, QList<A>{A::next});

    // Opening again reuses the one window, started over.
    PlayerSettings* first = scene.window();
    // Closing hides the window without destroying it, so the pointer taken before stays good and
    // open() can show the same object again.
    scene.window()->close();
    scene.open();
    EXPECT_EQ(scene.window(), first);
    EXPECT_TRUE(first->isVisible());
    // The window was last on About; opening without naming a page goes back to General.
    EXPECT_EQ(first->page(), SettingsPage::general);
}

} // namespace
} // namespace vt
