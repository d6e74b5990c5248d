/*
 * Checks the settings page of the floating player from both sides: user actions must reach the
 * host as writes, and changes in the host must show in the widgets. Most tests run on a fake host
 * that records writes as name=value texts, so a whole sequence of actions is compared as one list.
 * The last test puts the real model and its stored defaults behind the page. Values are set in the
 * host before the page is opened, or altered afterwards through change(), which stands for a
 * change that the user did not make on the page.
 */
#include "settings/FloatingPlayerSettings.h"
#include "settings/LiquidGlassSetting.h"
#include "settings/PlayerModelSettingsHost.h"
#include "settings/PlayerSettings.h"
#include "settings/SettingsBackgroundChoices.h"
#include "settings/SettingsChoices.h"
#include "settings/SettingsSlider.h"
#include "settings/SettingsSwitch.h"

#include "core/PlatformWording.h"
#include "model/ModelHarness.h"
#include "support/FakeSettingsHost.h"
#include "support/FixedAccessibility.h"
#include "support/FixedWorkspace.h"
#include "support/ManualFrameClock.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

// Holds the services that the settings window borrows as pointers. The window is the last member
// and so is destroyed first, while the services still exist; a new service belongs above it.
class FloatingPlayerSettingsTest : public testing::Test {
protected:
    test::FakeSettingsHost model;
    test::TempDefaults glassDefaults;
    // Built from glassDefaults, which therefore has to be declared before it.
    LiquidGlassSetting liquidGlass{glassDefaults.defaults()};
    test::ManualFrameClock frameClock;
    test::FixedWorkspace workspace;
    test::FixedAccessibility accessibility;
    std::unique_ptr<PlayerSettings> window;

    // Opens the settings window at the player page over the given host, either the fake or the
    // real one, which must outlive the window. The returned page belongs to the window, and a
    // later call replaces both.
    FloatingPlayerSettings* open(SettingsHost& host)
    {
        SettingsServices services{
            .model = &host, .liquidGlass = &liquidGlass, .workspace = &workspace, .frameClock = &frameClock};
        window = std::make_unique<PlayerSettings>(services, &accessibility);
        window->showPage(SettingsPage::player);
        window->show();
        // Exposure matters because tests ask isVisible() and send clicks and keys. It is an EXPECT
        // since an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Gives null if the window shows a page of another type, so the first test asserts on the
        // pointer.
        return qobject_cast<FloatingPlayerSettings*>(window->pageWidget());
    }
};

// Goes through the four backgrounds and checks which blocks are visible below the chooser, then
// picks a background with the mouse.
TEST_F(FloatingPlayerSettingsTest, BlocksBelowTheChooserFollowTheStyle)
{
    FloatingPlayerSettings* page = open(model);
    ASSERT_NE(page, nullptr);
    const struct {
        // A row names the background and whether the dynamic, dimming and tint blocks show with
        // it. Glass has none of the three, and dynamic is the one with two.
        WidgetBackground style;
        bool dynamic;
        bool dimming;
        bool tint;
    } table[] = {
        {WidgetBackground::standard, false, true, false},
        {WidgetBackground::dynamic, true, true, false},
        {WidgetBackground::glass, false, false, false},
        {WidgetBackground::dynamicGlass, false, false, true},
    };
    for (const auto& row : table) {
        // The change comes from the host's side here. The page has to follow it without writing it
        // back, which the empty list of writes confirms after the loop.
        model.change(model.stored.widgetBackground, row.style);
        EXPECT_EQ(page->dynamicBlock()->isVisible(), row.dynamic) << rawValue(row.style).toStdString();
        EXPECT_EQ(page->dimmingBlock()->isVisible(), row.dimming) << rawValue(row.style).toStdString();
        EXPECT_EQ(page->tintBlock()->isVisible(), row.tint) << rawValue(row.style).toStdString();
        EXPECT_TRUE(page->backgroundChoices()->tile(row.style)->isChecked());
    }
    // Frame rate and saturation come before dimming.
    model.change(model.stored.widgetBackground, WidgetBackground::dynamic);
    // The positions are mapped to the page, since the blocks' own coordinates need not share a
    // parent.
    EXPECT_LT(page->dynamicBlock()->mapTo(page, QPoint()).y(), page->dimmingBlock()->mapTo(page, QPoint()).y());
    EXPECT_TRUE(model.writes.isEmpty());

    QTest::mouseClick(page->backgroundChoices()->tile(WidgetBackground::dynamicGlass), Qt::LeftButton);
    EXPECT_EQ(model.writes, QStringList{QStringLiteral("widgetBackground=dynamicGlass")});
    EXPECT_TRUE(page->tintBlock()->isVisible());
    QTest::mouseClick(page->backgroundChoices()->tile(WidgetBackground::dynamicGlass), Qt::LeftButton);
    // Clicking the tile that is already chosen writes once more, so the count goes from 1 to 2;
    // repeated choices are not filtered out.
    EXPECT_EQ(model.writes.size(), 2);
}

// Covers the percent texts, the two reset buttons and the saturation slider's range and keys.
TEST_F(FloatingPlayerSettingsTest, ValueTextsAndResets)
{
    // Values are fractions, so 4 reads as 400%. The last pair shows the rounding: 0.999 is 99.9
    // percent and reads as 100%, not as 99%.
    const std::pair<double, QString> percents[] = {{4, QStringLiteral("400%")},    {1.5, QStringLiteral("150%")},
                                                   {0.15, QStringLiteral("15%")},  {1, QStringLiteral("100%")},
                                                   {0, QStringLiteral("0%")},      {8, QStringLiteral("800%")},
                                                   {0.999, QStringLiteral("100%")}};
    for (const auto& [value, text] : percents) {
        EXPECT_EQ(FloatingPlayerSettings::percentText(value), text) << value;
    }
    EXPECT_EQ(FloatingPlayerSettings::percentAccessibleText(0.15), QStringLiteral("15 percent"));

    // Set directly and without a notice, because the page is not open yet and reads the values
    // when it is built.
    model.stored.dynamicBackgroundSaturation = 1.5;
    model.stored.dynamicBackgroundDim = 1;
    FloatingPlayerSettings* page = open(model);
    EXPECT_EQ(page->saturationText()->text(), QStringLiteral("150%"));
    EXPECT_EQ(page->dimmingText()->text(), QStringLiteral("100%"));
    QTest::mouseClick(page->saturationReset(), Qt::LeftButton);
    QTest::mouseClick(page->dimmingReset(), Qt::LeftButton);
    // The resets write the defaults 4 and 0.15 as ordinary values, in the order of the clicks.
    EXPECT_EQ(
        model.writes,
        (QStringList{QStringLiteral("dynamicBackgroundSaturation=4"), QStringLiteral("dynamicBackgroundDim=0.15")}));
    EXPECT_EQ(page->saturationText()->text(), QStringLiteral("400%"));
    EXPECT_EQ(page->dimmingText()->text(), QStringLiteral("15%"));
    EXPECT_EQ(page->dimmingSlider()->accessibleName(), QStringLiteral("Background black overlay opacity"));
    EXPECT_EQ(page->dimmingReset()->accessibleName(), QStringLiteral("Reset background dimming"));
    EXPECT_EQ(page->saturationSlider()->accessibleName(), QStringLiteral("Dynamic background saturation"));

    // The saturation slider moves in tenths between 1 and 8.
    EXPECT_DOUBLE_EQ(page->saturationSlider()->minimumValue(), 1);
    EXPECT_DOUBLE_EQ(page->saturationSlider()->maximumValue(), 8);
    // Key events work on the focused slider: End goes to the maximum of 8, and one Left from there
    // takes off a step of 0.1, which gives 7.9.
    page->saturationSlider()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page->saturationSlider(), Qt::Key_End);
    EXPECT_EQ(model.writes.last(), QStringLiteral("dynamicBackgroundSaturation=8"));
    EXPECT_EQ(page->saturationText()->text(), QStringLiteral("800%"));
    QTest::keyClick(page->saturationSlider(), Qt::Key_Left);
    EXPECT_EQ(model.writes.last(), QStringLiteral("dynamicBackgroundSaturation=7.9"));
}

// Reads and sets the sliders through the accessibility interface, as a screen reader would.
TEST_F(FloatingPlayerSettingsTest, SlidersGiveAssistiveTechnologyTheirValue)
{
    FloatingPlayerSettings* page = open(model);
    QAccessibleInterface* dimming = QAccessible::queryAccessibleInterface(page->dimmingSlider());
    ASSERT_NE(dimming, nullptr);
    EXPECT_EQ(dimming->role(), QAccessible::Slider);
    QAccessibleValueInterface* value = dimming->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 0.15);
    EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 0);
    EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 1);
    // The dimming range from 0 to 1 is thus cut into a thousand steps, far finer than the whole
    // percents of the text.
    EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), 0.001);
    EXPECT_EQ(dimming->text(QAccessible::Value), QStringLiteral("15 percent"));
    EXPECT_TRUE(dimming->text(QAccessible::Description).isEmpty()) << "the value is no description";

    // Set there, it is the user's move; the model's change reads back.
    value->setCurrentValue(0.4);
    // A value set through the interface is written to the host like a drag would be, once.
    EXPECT_EQ(model.writes, QStringList{QStringLiteral("dynamicBackgroundDim=0.4")});
    EXPECT_EQ(dimming->text(QAccessible::Value), QStringLiteral("40 percent"));
    model.change(model.stored.dynamicBackgroundDim, 0.25);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 0.25);
    // Still the single write from before: the host's change to 0.25 moved the slider but was not
    // sent back.
    EXPECT_EQ(model.writes.size(), 1);

    // Every settings slider has the interface, in its own range.
    QAccessibleValueInterface* saturation =
        QAccessible::queryAccessibleInterface(page->saturationSlider())->valueInterface();
    ASSERT_NE(saturation, nullptr);
    EXPECT_DOUBLE_EQ(saturation->currentValue().toDouble(), 4);
    EXPECT_DOUBLE_EQ(saturation->maximumValue().toDouble(), 8);
    // Compared with a tolerance because 0.1 has no exact binary form and the step may come from a
    // calculation.
    EXPECT_NEAR(saturation->minimumStepSize().toDouble(), 0.1, 1e-9);
}

// Checks the entries of both pickers and that choosing one by its index stores the matching case.
TEST_F(FloatingPlayerSettingsTest, PickersListTheirItemsAndStoreTheChosenCase)
{
    FloatingPlayerSettings* page = open(model);
    QComboBox* rates = page->frameRatePicker();
    const QStringList expected{QStringLiteral("Match monitor"), QStringLiteral("30 fps"),  QStringLiteral("60 fps"),
                               QStringLiteral("90 fps"),        QStringLiteral("120 fps"), QStringLiteral("144 fps"),
                               QStringLiteral("165 fps"),       QStringLiteral("240 fps")};
    QStringList items;
    for (int i = 0; i < rates->count(); ++i) {
        items.append(rates->itemText(i));
    }
    EXPECT_EQ(items, expected);
    EXPECT_EQ(rates->currentText(), QStringLiteral("60 fps"));
    EXPECT_EQ(rates->accessibleName(), QStringLiteral("Background frame rate"));
    // QComboBox sends activated when the user picks an entry, so emitting it stands for the
    // choice: index 0 is the monitor's rate and index 7 is 240 fps.
    emit rates->activated(0);
    emit rates->activated(7);
    EXPECT_EQ(
        model.writes,
        (QStringList{QStringLiteral("backgroundFrameRate=monitor"), QStringLiteral("backgroundFrameRate=fps240")}));
    // Emitting the signal does not move the combo box itself, so this text shows that the page set
    // it from the host's new value.
    EXPECT_EQ(rates->currentText(), QStringLiteral("240 fps"));

    QComboBox* tint = page->tintPicker();
    ASSERT_EQ(tint->count(), 2);
    EXPECT_EQ(tint->itemText(0), QStringLiteral("Black"));
    EXPECT_EQ(tint->itemText(1), QStringLiteral("Artwork color"));
    emit tint->activated(1);
    EXPECT_EQ(model.writes.last(), QStringLiteral("dynamicGlassTone=colored"));
}

// Clicks the layout tiles and the switches one after another and compares the complete list of
// writes at the end.
TEST_F(FloatingPlayerSettingsTest, LayoutChoiceAndSwitchesWriteTheirMembers)
{
    model.layoutValue = PlayerLayoutMode::compact;
    model.stored.showInFullScreenSpaces = true;
    FloatingPlayerSettings* page = open(model);
    SettingsChoices* layout = page->layoutChoice();
    EXPECT_EQ(layout->tile(0)->text(), QStringLiteral("Full"));
    EXPECT_EQ(layout->tile(1)->text(), QStringLiteral("Compact"));
    EXPECT_TRUE(layout->tile(1)->isChecked());
    // The desktop cannot show the widget over a full-screen app: off, and
    // no click reaches the model.
    EXPECT_EQ(page->fullScreenToggle()->switchControl()->isChecked(), PlatformWording::macWording);
    EXPECT_EQ(page->fullScreenToggle()->switchControl()->isEnabled(), PlatformWording::macWording);
    EXPECT_TRUE(page->pinnedToggle()->switchControl()->isChecked());

    QTest::mouseClick(page->showLyricsToggle()->switchControl(), Qt::LeftButton);
    EXPECT_TRUE(layout->tile(1)->isChecked()) << "turning lyrics off keeps the layout";
    QTest::mouseClick(layout->tile(0), Qt::LeftButton);
    QTest::mouseClick(page->mediaControlsToggle()->switchControl(), Qt::LeftButton);
    QTest::mouseClick(page->pinnedToggle()->switchControl(), Qt::LeftButton);
    // Clicked on both kinds of build; where the switch is disabled the click must leave no write,
    // so the expected list gets this entry just for the mac wording.
    QTest::mouseClick(page->fullScreenToggle()->switchControl(), Qt::LeftButton);
    QTest::mouseClick(page->hideWhenInactiveToggle()->switchControl(), Qt::LeftButton);
    QStringList writes{QStringLiteral("showLyrics=false"), QStringLiteral("selectLayout=full"),
                       QStringLiteral("mediaControlsVisible=false"), QStringLiteral("pinned=false")};
    if constexpr (PlatformWording::macWording) {
        writes.append(QStringLiteral("showInFullScreenSpaces=false"));
    }
    writes.append(QStringLiteral("hideWhenInactive=true"));
    // The comparison includes the order, so a missing, doubled or misplaced write fails as well.
    EXPECT_EQ(model.writes, writes);
}

// Opens the page over the real model and compares the settings file before and after, then checks
// that changes travel in both directions.
TEST_F(FloatingPlayerSettingsTest, OpeningThePageOverTheRealModelStoresNothing)
{
    test::ModelHarness harness;
    UserDefaults& stored = harness.temp.defaults();
    // Finer than the slider's step of 0.001, as 7.77 is finer than the saturation's step of 0.1. A
    // page that wrote its sliders' rounded positions back would alter both values.
    stored.set(QStringLiteral("dynamicBackgroundDim"), 0.123456);
    stored.set(QStringLiteral("dynamicBackgroundSaturation"), 7.77);
    stored.set(QStringLiteral("backgroundFrameRate"), QStringLiteral("fps144"));
    stored.set(QStringLiteral("widgetBackground"), QStringLiteral("standard"));
    // Made after the values are stored, so that the model starts out with them.
    auto playerModel = harness.make();
    PlayerModelSettingsHost host(*playerModel);
    // Taken once the model exists, so that a difference later can be put down to opening the page.
    const QByteArray before = harness.temp.fileContents();

    FloatingPlayerSettings* page = open(host);
    // Lets pending events run first, so that a write put off to the next turn would be noticed
    // too.
    QCoreApplication::processEvents();
    EXPECT_EQ(harness.temp.fileContents(), before);
    EXPECT_DOUBLE_EQ(playerModel->dynamicBackgroundDim(), 0.123456);
    EXPECT_DOUBLE_EQ(playerModel->dynamicBackgroundSaturation(), 7.77);
    // 0.123456 is 12.3456 percent and is shown rounded, while the stored number keeps its digits.
    EXPECT_EQ(page->dimmingText()->text(), QStringLiteral("12%"));
    EXPECT_EQ(page->frameRatePicker()->currentText(), QStringLiteral("144 fps"));
    EXPECT_TRUE(page->dimmingBlock()->isVisible());

    // The model's own changes arrive once, on the next turn.
    int changes = 0;
    QObject::connect(&host, &SettingsHost::changed, [&] { ++changes; });
    playerModel->setWidgetBackground(WidgetBackground::dynamicGlass);
    playerModel->setDynamicGlassTone(DynamicGlassTone::colored);
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(test::pumpUntil([&] { return changes > 0; }));
    // Two setters were called in the same turn, yet there is one notice: the host gathers changes,
    // and a listener has to read the current values instead of counting signals.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(page->tintBlock()->isVisible());
    EXPECT_EQ(page->tintPicker()->currentText(), QStringLiteral("Artwork color"));

    // A user's action goes through the model, which stores it.
    QTest::mouseClick(page->hideWhenInactiveToggle()->switchControl(), Qt::LeftButton);
    EXPECT_TRUE(playerModel->hideWhenInactive());
    // Read through a reopened store, so the value must have reached the file and not just the
    // model's memory.
    EXPECT_EQ(harness.temp.reopen()->optionalBoolean(QStringLiteral("hideWhenInactive")), true);
}

} // namespace
} // namespace vt
