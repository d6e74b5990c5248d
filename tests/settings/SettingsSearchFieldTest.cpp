/*
 * Drives the search field inside a real PlayerSettings window built over test doubles, covering
 * which focus requests it accepts, which changes it reports as edits and how it takes text from
 * outside. The tests about focus and typing call activate() first, because a widget has focus only
 * while its window is the active one.
 */
#include "settings/SettingsSearchField.h"
#include "settings/LiquidGlassSetting.h"
#include "settings/PlayerSettings.h"

#include "support/FakeSettingsHost.h"
#include "support/FixedAccessibility.h"
#include "support/FixedWorkspace.h"
#include "support/ManualFrameClock.h"
#include "support/TempDefaults.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

// The window is declared last because it is given pointers to the members above it; it is
// therefore built after them and destroyed before them.
class SettingsSearchFieldTest : public testing::Test {
protected:
    test::FakeSettingsHost model;
    test::TempDefaults temp;
    LiquidGlassSetting liquidGlass{temp.defaults()};
    test::ManualFrameClock frameClock;
    test::FixedWorkspace workspace;
    test::FixedAccessibility accessibility;
    PlayerSettings window{
        {.model = &model, .liquidGlass = &liquidGlass, .workspace = &workspace, .frameClock = &frameClock},
        &accessibility};

    SettingsSearchField* field() { return window.searchField(); }

    void activate()
    {
        window.show();
        window.activateWindow();
        // A failed ASSERT returns from this helper only; the calling test still runs on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST_F(SettingsSearchFieldTest, NamedAndPlaceholdered)
{
    EXPECT_EQ(field()->objectName(), QStringLiteral("settings-search"));
    EXPECT_EQ(field()->accessibleName(), QStringLiteral("Search settings"));
    EXPECT_EQ(field()->placeholderText(), QStringLiteral("Search settings"));
    EXPECT_EQ(field()->height(), 28);
}

TEST_F(SettingsSearchFieldTest, OpensUnfocusedAndRefusesEveryRequestButClickAndTab)
{
    activate();
    EXPECT_FALSE(field()->hasFocus());
    // Without an argument the reason is Qt::OtherFocusReason, which is neither a click nor Tab.
    field()->setFocus();
    EXPECT_FALSE(field()->hasFocus()) << "a programmatic request is refused";
    field()->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_FALSE(field()->hasFocus());
    field()->setFocus(Qt::ShortcutFocusReason);
    EXPECT_FALSE(field()->hasFocus());

    field()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(field()->hasFocus());
    // Drops the focus that Tab gave, so the check after the click shows what the click did.
    field()->clearFocus();

    QTest::mouseClick(field(), Qt::LeftButton, {}, QPoint(60, 14));
    EXPECT_TRUE(field()->hasFocus());
}

TEST_F(SettingsSearchFieldTest, TabReachesTheFieldFromTheWindow)
{
    activate();
    ASSERT_FALSE(field()->hasFocus());
    // Tab from the window walks the focus chain; the field is its first stop.
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_TRUE(field()->hasFocus());
}

TEST_F(SettingsSearchFieldTest, TypingReportsEveryEditAndReactivationDropsOnlyTheFocus)
{
    activate();
    // QLineEdit emits textEdited for the user's changes and not for setText, so two typed letters
    // count as 2 and showText below adds nothing.
    QSignalSpy edits(field(), &QLineEdit::textEdited);
    QTest::mouseClick(field(), Qt::LeftButton, {}, QPoint(60, 14));
    QTest::keyClicks(field(), QStringLiteral("ly"));
    EXPECT_EQ(edits.count(), 2);
    EXPECT_EQ(field()->text(), QStringLiteral("ly"));

    // The window goes to the background and comes back.
    QApplication::setActiveWindow(nullptr);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&window, &deactivate);
    // This local event hides the fixture's activate() for the rest of the test. sendEvent delivers
    // before it returns, so the checks need no waiting.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activate);
    EXPECT_FALSE(field()->hasFocus());
    EXPECT_EQ(field()->text(), QStringLiteral("ly"));

    // Text set from outside replaces the field's; an equal text leaves the caret.
    QTest::mouseClick(field(), Qt::LeftButton, {}, QPoint(60, 14));
    // The caret goes between the two letters. Setting the text again would move it to the end,
    // position 2, so finding it still at 1 shows that showText leaves an equal text alone.
    field()->setCursorPosition(1);
    field()->showText(QStringLiteral("ly"));
    EXPECT_EQ(field()->cursorPosition(), 1);
    field()->showText(QString());
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_EQ(edits.count(), 2) << "an outside change is no edit of the user's";
}

} // namespace
} // namespace vt
