/*
 * Builds the settings window's controls one test at a time, works them with simulated clicks and
 * keys, and checks signals, accessible names and rendered pixels. Most tests put a control in a
 * small window that carries a look, then either show it a value as the model would or act as the
 * user. The rule running through them is that showing a value stays silent while a user's action
 * is reported. Pixel checks render the widget to an image and probe single points, so the probe
 * positions depend on the sizes set here. Animation runs on a hand-driven clock, which lets a test
 * stop halfway through a slide.
 */
#include "settings/SettingsBackgroundChoices.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsChoices.h"
#include "settings/SettingsDisclosure.h"
#include "settings/SettingsInformation.h"
#include "settings/SettingsLook.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsPopover.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsSidebarIcon.h"
#include "settings/SettingsSlider.h"
#include "settings/SettingsSwitch.h"
#include "settings/SpotifyBrandIcon.h"

#include "platform/PlayerIdentity.h"
#include "raster/SymbolImage.h"

#include "support/EventLoop.h"
#include "support/FixedWorkspace.h"
#include "support/ManualFrameClock.h"
#include "support/RenderWidget.h"
#include "support/ViewShots.h"

#include <QAccessible>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vt {
namespace {

using namespace SettingsAppearance;

using test::renderWidget;

// A window that carries a look, as the settings window does.
struct LookedWindow {
    // The window comes first because the layout's initializer takes its address. Widgets added
    // through the layout become the window's children, so tests create them with plain new and
    // never delete them.
    QWidget window;
    SettingsLook look;
    QVBoxLayout* layout = new QVBoxLayout(&window);

    explicit LookedWindow(SettingsLook::State state = {})
    {
        // The state is in place before the look is installed, and both happen before a test adds
        // any control, so no control starts out under a default look.
        look.setState(state);
        SettingsLook::install(&window, &look);
        window.resize(600, 400);
    }
};

TEST(SettingsControlsTest, CardFillAndOutlineFollowTheGlassFlag)
{
    // Each pass builds its own window, so the glass pass inherits nothing from the solid one.
    for (const bool glass : {false, true}) {
        LookedWindow host({.dark = false, .glass = glass});
        auto* card = new SettingsCard;
        host.layout->addWidget(card);
        card->setFixedSize(200, 100);
        host.window.show();
        const QImage image = renderWidget(*card);
        const QColor fill = image.pixelColor(100, 50);
        // Glass lowers only the alpha: 0.82 of 255 is 209.1, rounded to 209, against 255 when
        // solid. The red level checked next is 246 in both passes, from 0.965 of 255.
        EXPECT_EQ(fill.alpha(), glass ? qRound(0.82 * 255) : 255) << glass;
        EXPECT_EQ(fill.red(), qRound(0.965 * 255));
        // Round corners leave the very corner clear.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    }
}

TEST(SettingsControlsTest, RowsShowTheInformationButtonOnlyWithADetail)
{
    // An absent detail means there is no button at all, so information() is null here and callers
    // must check it before use.
    SettingsRow plain(QStringLiteral("Default player"), std::nullopt);
    EXPECT_EQ(plain.information(), nullptr);
    EXPECT_GE(plain.minimumHeight(), 34);

    // The detail holds both a tag and an ampersand, so one string covers each kind of character
    // that needs escaping.
    SettingsRow detailed(QStringLiteral("Default player"), QStringLiteral("<b>Choose</b> & go"));
    ASSERT_NE(detailed.information(), nullptr);
    EXPECT_EQ(detailed.information()->accessibleName(), QStringLiteral("About Default player"));
    // The tooltip shows the detail literally, never as markup: escaped, and
    // marked as rich text so the escapes themselves never show, even for a
    // detail whose only special character is an ampersand.
    EXPECT_EQ(detailed.information()->toolTip(), QStringLiteral("<qt>&lt;b&gt;Choose&lt;/b&gt; &amp; go</qt>"));
    SettingsRow ampersand(QStringLiteral("Player"), QStringLiteral("Tom & Jerry"));
    EXPECT_TRUE(Qt::mightBeRichText(ampersand.information()->toolTip()));
    // Feeding the tooltip through a text document undoes the escapes the way rich text display
    // does, so this compares what a reader would see with the original detail.
    QTextDocument shown;
    shown.setHtml(ampersand.information()->toolTip());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("Tom & Jerry"));
    // A plain text label takes the title literally, so a title needs no escaping of its own.
    EXPECT_EQ(detailed.titleLabel()->textFormat(), Qt::PlainText);

    // A toggle is a row plus a switch: the detail goes to the row's information button, while the
    // title also names the switch for assistive technology.
    SettingsToggle toggle(QStringLiteral("Show lyrics"), QStringLiteral("Detail"));
    ASSERT_NE(toggle.row()->information(), nullptr);
    EXPECT_EQ(toggle.switchControl()->accessibleName(), QStringLiteral("Show lyrics"));
}

TEST(SettingsControlsTest, PopoverOpensAndClosesOnItsOpenerOutsidePressesAndEscape)
{
    LookedWindow host;
    auto* row = new SettingsRow(QStringLiteral("Background"), QStringLiteral("A long detail that wraps onto lines."));
    auto* elsewhere = new QLabel(QStringLiteral("elsewhere"));
    host.layout->addWidget(row);
    host.layout->addWidget(elsewhere);
    host.window.show();
    // The popover is a separate top-level window placed from its opener, so the host has to be on
    // screen before the first click.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    SettingsInformation* info = row->information();

    QTest::mouseClick(info, Qt::LeftButton);
    // This is an assertion rather than an expectation because the popover is dereferenced right
    // after it.
    ASSERT_TRUE(info->presented());
    SettingsPopover* popover = info->popover();
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->width(), 290);
    // A popup no window manager manages, so none tiles or lists it.
    EXPECT_EQ(popover->windowType(), Qt::ToolTip);
    EXPECT_TRUE(popover->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The labels are told apart by their order among the popover's children: the title has to come
    // before the detail, and only the detail is checked for wrapping.
    const QList<QLabel*> labels = popover->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Background"));
    EXPECT_TRUE(labels[1]->wordWrap());

    // A press on the opener passes through; its click closes.
    QTest::mouseClick(info, Qt::LeftButton);
    EXPECT_FALSE(info->presented());

    // Each way of closing starts from a freshly opened popover, so one that failed to reopen stops
    // the test here instead of letting the next check pass for nothing.
    QTest::mouseClick(info, Qt::LeftButton);
    ASSERT_TRUE(info->presented());
    // Press and release are sent separately to a widget that has nothing to do with the popover.
    // The state is read after both, so the check does not say which of the two closed it.
    QTest::mousePress(elsewhere, Qt::LeftButton);
    QTest::mouseRelease(elsewhere, Qt::LeftButton);
    EXPECT_FALSE(info->presented());

    QTest::mouseClick(info, Qt::LeftButton);
    ASSERT_TRUE(info->presented());
    // A press inside the popover keeps it.
    QTest::mouseClick(info->popover(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(info->presented());
    // The key goes to the host window, not to the popover, so Escape has to work while the
    // keyboard focus stays with the settings window.
    QTest::keyClick(&host.window, Qt::Key_Escape);
    EXPECT_FALSE(info->presented());
}

TEST(SettingsControlsTest, SwitchReportsOnlyTheUsersFlips)
{
    LookedWindow host;
    auto* toggle = new SettingsToggle(QStringLiteral("Always on Top"), QStringLiteral("Detail"));
    host.layout->addWidget(toggle);
    host.window.show();
    // The spy is attached before the first showValue, so a signal sent while the model's value is
    // being shown would be counted.
    QSignalSpy flips(toggle, &SettingsToggle::toggledByUser);

    // Values from the model must not come back as user changes, or showing a setting would write
    // it again. Ending on false also fixes the start for the click below, which must therefore
    // report true.
    toggle->showValue(true);
    toggle->showValue(false);
    EXPECT_EQ(flips.count(), 0);

    QTest::mouseClick(toggle->switchControl(), Qt::LeftButton);
    ASSERT_EQ(flips.count(), 1);
    EXPECT_EQ(flips.at(0).at(0).toBool(), true);
    // Space reaches the switch as a key event and must flip it just as a click does, here from
    // true back to false.
    toggle->switchControl()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(toggle->switchControl(), Qt::Key_Space);
    ASSERT_EQ(flips.count(), 2);
    EXPECT_EQ(flips.at(1).at(0).toBool(), false);

    // The accent colour fills the track when on.
    toggle->showValue(true);
    const QImage image = renderWidget(*toggle->switchControl());
    // The point lies near the left end of the track. The accent has no light and dark variants to
    // resolve, unlike the card and button colours used in other tests.
    EXPECT_EQ(image.pixelColor(5, 11).rgba(), accent().rgba());
}

TEST(SettingsControlsTest, SlidersStepAndReportOnlyTheUsersMoves)
{
    LookedWindow host;
    // Seventy steps over the range 1 to 8 make each step 7 / 70 = 0.1, which is the distance one
    // arrow key moves.
    auto* stepped = new SettingsSlider(1, 8, 70);
    auto* continuous = new SettingsSlider(0, 1, SettingsSlider::continuousSteps);
    host.layout->addWidget(stepped);
    host.layout->addWidget(continuous);
    host.window.show();
    QSignalSpy moves(stepped, &SettingsSlider::userChanged);

    stepped->showValue(4);
    EXPECT_DOUBLE_EQ(stepped->currentValue(), 4);
    // Out-of-range input is clamped, so 100 shows as 8, and a value that is not a number falls
    // back to the minimum, 1. Neither counts as a move by the user.
    stepped->showValue(100);
    EXPECT_DOUBLE_EQ(stepped->currentValue(), 8);
    stepped->showValue(std::nan(""));
    EXPECT_DOUBLE_EQ(stepped->currentValue(), 1);
    EXPECT_EQ(moves.count(), 0);

    // The previous check left the slider at 1, so it is put back to 4 before the key press; one
    // step to the right then gives 4.1, compared with a tolerance because 0.1 has no exact binary
    // form.
    stepped->showValue(4);
    stepped->setFocus(Qt::TabFocusReason);
    QTest::keyClick(stepped, Qt::Key_Right);
    ASSERT_EQ(moves.count(), 1);
    EXPECT_NEAR(moves.at(0).at(0).toDouble(), 4.1, 1e-9);

    // A press at the far left end is the minimum.
    QSignalSpy continuousMoves(continuous, &SettingsSlider::userChanged);
    continuous->showValue(0.5);
    // The press is one pixel in from the edge, yet the result must be exactly 0 and not a small
    // fraction, so positions near the end have to settle on the minimum. The last report is read
    // because one click may send more than one.
    QTest::mouseClick(continuous, Qt::LeftButton, {}, QPoint(1, 14));
    ASSERT_GE(continuousMoves.count(), 1);
    EXPECT_DOUBLE_EQ(continuousMoves.last().at(0).toDouble(), 0);
}

// Three tiles on a shown window, with a manual frame clock.
struct ChoicesOnWindow {
    // The clock and workspace are declared before the host because the choices keep using them.
    // Members are destroyed in reverse order, so the host's window, which owns the choices, goes
    // first.
    test::ManualFrameClock clock;
    test::FixedWorkspace workspace;
    LookedWindow host;
    // Owned by the host's window once the constructor body adds it to the layout; this pointer is
    // only for access.
    SettingsChoices* choices;

    explicit ChoicesOnWindow(SettingsLook::State state = {})
        : host(state),
          choices(new SettingsChoices(QStringLiteral("Show Versetide in"),
                                      {
                                          {1, QStringLiteral("Menu bar only"), QStringLiteral("menubar.rectangle")},
                                          {2, QStringLiteral("Dock only"), QStringLiteral("dock.rectangle")},
                                          {3, QStringLiteral("Both"), QStringLiteral("rectangle.on.rectangle")},
                                      },
                                      nullptr, &clock, &workspace))
    {
        host.layout->addWidget(choices);
        host.window.show();
    }
};

TEST(SettingsControlsTest, ChoicesWriteOnEveryClickAndSlideTheHighlight)
{
    ChoicesOnWindow shown;
    SettingsChoices* choices = shown.choices;
    test::ManualFrameClock& clock = shown.clock;
    // The tiles get their final geometry from the layout, so the rectangles compared below are
    // read only after the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.host.window));
    QSignalSpy chosen(choices, &SettingsChoices::chosen);

    // showSelection takes an option's value while tile() takes an index, so value 1 is tile 0 and
    // the third tile reports 3.
    choices->showSelection(1);
    EXPECT_EQ(chosen.count(), 0);
    const QRectF first = QRectF(choices->tile(0)->geometry());
    const QRectF third = QRectF(choices->tile(2)->geometry());
    EXPECT_EQ(choices->surfaceRect(), first);
    // With nothing to animate the clock must be idle, otherwise a resting settings window would
    // keep asking for frames.
    EXPECT_FALSE(clock.isTicking());

    QTest::mouseClick(choices->tile(2), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 3);
    EXPECT_TRUE(choices->isSliding());
    EXPECT_TRUE(clock.isTicking());
    // A short step of 0.05 has to leave the highlight strictly between the two tiles, which shows
    // that it travels and does not jump.
    clock.advance(0.05);
    const double midway = choices->surfaceRect().x();
    EXPECT_GT(midway, first.x());
    EXPECT_LT(midway, third.x());
    // This step runs far past the end of the slide. The highlight must land exactly on the tile
    // without overshooting, and the clock must stop.
    clock.advance(1.0);
    EXPECT_FALSE(choices->isSliding());
    EXPECT_EQ(choices->surfaceRect(), third);
    EXPECT_FALSE(clock.isTicking());

    // A click on the selected tile writes again.
    QTest::mouseClick(choices->tile(2), Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_FALSE(choices->isSliding());

    // Under Reduce Motion the highlight moves at once.
    shown.host.look.setState({.reduceMotion = true});
    QTest::mouseClick(choices->tile(0), Qt::LeftButton);
    EXPECT_FALSE(choices->isSliding());
    EXPECT_EQ(choices->surfaceRect(), first);

    // A value from the model moves it at once too.
    shown.host.look.setState({});
    choices->showSelection(2);
    EXPECT_FALSE(choices->isSliding());
    EXPECT_EQ(choices->surfaceRect(), QRectF(choices->tile(1)->geometry()));
    // The three reports are the two clicks on the third tile and the one under Reduce Motion.
    // Neither showSelection call added any.
    EXPECT_EQ(chosen.count(), 3);
}

TEST(SettingsControlsTest, ChoicesReadAsLabelledTilesWithTheSelectedTrait)
{
    ChoicesOnWindow shown;
    SettingsChoices* choices = shown.choices;
    choices->showSelection(2);
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(choices);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->text(QAccessible::Name), QStringLiteral("Show Versetide in"));
    // The loop below indexes the children, so a wrong count has to stop the test here.
    ASSERT_EQ(control->childCount(), 3);
    const QString titles[] = {QStringLiteral("Menu bar only"), QStringLiteral("Dock only"), QStringLiteral("Both")};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* tile = control->child(i);
        EXPECT_EQ(tile->text(QAccessible::Name), titles[i]);
        // Value 2 was selected, so only the child at index 1 may carry the checked state.
        EXPECT_EQ(bool(tile->state().checked), i == 1) << i;
    }
}

TEST(SettingsControlsTest, SelectionSurfaceIsOpaqueCardUnderReduceTransparency)
{
    for (const bool reduced : {false, true}) {
        ChoicesOnWindow shown({.dark = false, .reduceTransparency = reduced});
        SettingsChoices* choices = shown.choices;
        choices->showSelection(1);
        const QImage image = renderWidget(*choices);
        const QRectF surface = choices->surfaceRect();
        // Four pixels in from the left at mid height is inside the surface and away from its
        // corners.
        const QColor inside = image.pixelColor(int(surface.left() + 4), int(surface.center().y()));
        if (reduced) {
            EXPECT_EQ(inside.rgba(), card().resolve(false).rgba());
        } else {
            EXPECT_LT(inside.alpha(), 255);
        }
        // The track between tiles is the selection grey, translucent.
        const QColor track = image.pixelColor(2, choices->height() / 2);
        // The track keeps its translucency in both passes; only the highlight turns opaque. The
        // tolerance covers 8-bit alpha, where 0.28 is stored as 71 / 255, about 0.278.
        EXPECT_NEAR(track.alphaF(), 0.28, 0.01);
    }
}

TEST(SettingsControlsTest, ApplicationIconsAndTheSpotifyTileStandForOptions)
{
    // A temporary folder stands in for an installed application: a desktop entry whose icon is an
    // absolute path to a generated picture. The result then does not depend on what the machine
    // has installed.
    QTemporaryDir data;
    const QString applications = data.filePath(QStringLiteral("share/applications"));
    ASSERT_TRUE(QDir().mkpath(applications));
    QImage logo(64, 64, QImage::Format_ARGB32);
    // One flat colour survives scaling unchanged away from the edges, so later checks can look for
    // exactly this green.
    logo.fill(QColor(30, 215, 96));
    const QString logoPath = data.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(logo.save(logoPath));
    QFile entry(applications + QStringLiteral("/spotify.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Spotify\nIcon=" + logoPath.toUtf8() + "\n");
    // Closing writes out the buffered text, which must be on disk before the lookup reads the
    // entry.
    entry.close();
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    // The data home points at the temporary folder and the system folders at a path that was never
    // created, so a real Spotify on the machine cannot be found. Both must stay set until the last
    // lookup below.
    qputenv("XDG_DATA_HOME", data.filePath(QStringLiteral("share")).toUtf8());
    qputenv("XDG_DATA_DIRS", data.filePath(QStringLiteral("none")).toUtf8());

    test::FixedWorkspace workspace;
    const std::optional<QImage> found = test::await(SpotifyBrandIcon::lookUp(workspace));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->pixelColor(found->width() / 2, found->height() / 2), QColor(30, 215, 96));

    // Drawn into the tile: the logo in the middle, the dark gradient around it.
    QImage tile(60, 60, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    {
        QPainter painter(&tile);
        SpotifyBrandIcon::paintTile(painter, QRectF(0, 0, 60, 60), found);
    }
    EXPECT_EQ(tile.pixelColor(30, 30), QColor(30, 215, 96));
    EXPECT_LT(tile.pixelColor(30, 4).red(), 70);

    // Without Spotify the tile carries the word in white on the dark tile.
    tile.fill(Qt::transparent);
    {
        QPainter painter(&tile);
        SpotifyBrandIcon::paintTile(painter, QRectF(0, 0, 60, 60), std::nullopt);
    }
    // Counts light pixels in a band of 44 by 12 around the middle, where the word is drawn. The
    // dark tile stays under the limit of 200, so more than 10 means there is lettering.
    int bright = 0;
    for (int x = 8; x < 52; ++x) {
        for (int y = 24; y < 36; ++y) {
            bright += tile.pixelColor(x, y).red() > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(bright, 10);

    // An option standing for the installed application shows its icon once
    // the read off the main thread answers.
    test::ManualFrameClock frames;
    SettingsChoices choices(
        QStringLiteral("Player"),
        {SettingsChoice{1, QStringLiteral("Spotify"), QStringLiteral("music.note"), PlayerIdentity::spotify}}, nullptr,
        &frames, &workspace);
    choices.resize(120, choices.sizeHint().height());
    // Renders the control afresh on every call and counts exact matches of the logo's green, so it
    // sees the icon as soon as a repaint would show it.
    const auto greenPixels = [&] {
        const QImage shot = test::renderWidget(choices);
        int green = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                green += shot.pixelColor(x, y) == QColor(30, 215, 96) ? 1 : 0;
            }
        }
        return green;
    };
    // The icon arrives later through the event loop, hence the repeated polling. At one pixel per
    // point a full 30 by 30 icon covers 900 pixels, so 400 cannot be reached by a stray fragment.
    EXPECT_TRUE(test::pumpUntil([&] { return greenPixels() > 400; })) << "the 30-point icon, whole";
    test::saveViewShot(test::renderWidget(choices), QStringLiteral("choice-application-icon"));

    // An application option whose application is missing draws its symbol.
    entry.remove();
    EXPECT_FALSE(test::await(SpotifyBrandIcon::lookUp(workspace)).has_value());
    // The environment belongs to the whole process, so later tests would otherwise search the
    // temporary folder.
    qputenv("XDG_DATA_HOME", oldHome);
    qputenv("XDG_DATA_DIRS", oldDirs);
}

TEST(SettingsControlsTest, IconTileHeadingDisclosureAndSymbols)
{
    // Both measures grow with the tile: the radius is 0.27 of the side and the symbol 0.55, so a
    // side of 22 gives 5.94 and 12.1.
    EXPECT_NEAR(SettingsSidebarIcon::cornerRadius(22), 5.94, 1e-9);
    EXPECT_NEAR(SettingsSidebarIcon::symbolSize(22), 12.1, 1e-9);
    EXPECT_NEAR(SettingsSidebarIcon::cornerRadius(52), 14.04, 1e-9);
    EXPECT_NEAR(SettingsSidebarIcon::symbolSize(52), 28.6, 1e-9);

    for (const SettingsPage page : SettingsPages::availablePages()) {
        SettingsSidebarIcon tile(page, 52);
        test::saveViewShot(renderWidget(tile), QStringLiteral("sidebar-icon-") + SettingsPages::id(page));
    }
    SettingsSidebarIcon icon(SettingsPage::about, 52);
    const QImage image = renderWidget(icon);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    // The white "i" stands in the middle of the blue tile.
    const QColor middle = image.pixelColor(26, 30);
    EXPECT_GT(middle.blue(), 240);
    EXPECT_GT(middle.red(), 240);
    const QColor blue = image.pixelColor(8, 26);
    EXPECT_GT(blue.blue(), blue.red() + 100);

    auto* content = new QLabel(QStringLiteral("note"));
    SettingsDisclosure disclosure(QStringLiteral("When the player appears"), content);
    // A child counts as visible only when its ancestors are shown, so without this call the check
    // after the click could not succeed.
    disclosure.show();
    EXPECT_FALSE(disclosure.isExpanded());
    EXPECT_FALSE(content->isVisible());
    QTest::mouseClick(disclosure.header(), Qt::LeftButton);
    EXPECT_TRUE(content->isVisible());

    // Every symbol the settings pages and previews draw.
    QStringList used{QStringLiteral("info.circle.fill"),    QStringLiteral("menubar.rectangle"),
                     QStringLiteral("dock.rectangle"),      QStringLiteral("rectangle.on.rectangle"),
                     QStringLiteral("rectangle.split.2x1"), QStringLiteral("rectangle.portrait"),
                     QStringLiteral("music.note"),          QStringLiteral("checkmark.circle.fill"),
                     QStringLiteral("backward.fill"),       QStringLiteral("pause.fill"),
                     QStringLiteral("forward.fill")};
    // The pages' own symbols are added from the page list, so a new page with a symbol that does
    // not exist fails here without a change to this test.
    for (const SettingsPage page : SettingsPages::availablePages()) {
        used.append(SettingsPages::symbol(page));
    }
    for (const QString& name : used) {
        EXPECT_TRUE(SymbolImage::exists(name)) << name.toStdString();
        EXPECT_TRUE(SymbolImage::names().contains(name)) << name.toStdString();
    }
    // The counter-check: a lookup that accepted every name would pass the loop above.
    EXPECT_FALSE(SymbolImage::exists(QStringLiteral("no.such.symbol")));
}

TEST(SettingsControlsTest, ActionButtonDarkensOnlyWhileHeld)
{
    LookedWindow host({.dark = false});
    auto* button = new SettingsActionButton(QStringLiteral("Restore Defaults"));
    host.layout->addWidget(button);
    host.window.show();
    // Eight pixels from the left at mid height keeps the probe on the button's fill, clear of the
    // corners and the centred title.
    const QPoint probe(8, button->height() / 2);
    EXPECT_EQ(renderWidget(*button).pixelColor(probe).rgba(), action().resolve(false).rgba());
    // A press without a release keeps the button held while it is rendered; the release then has
    // to bring back the resting colour.
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(renderWidget(*button).pixelColor(probe).rgba(), pressed().resolve(false).rgba());
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(renderWidget(*button).pixelColor(probe).rgba(), action().resolve(false).rgba());
}

TEST(SettingsControlsTest, BackgroundTilesWriteEveryClickAndRingTheSelection)
{
    LookedWindow host({.dark = false});
    auto* chooser = new SettingsBackgroundChoices;
    host.layout->addWidget(chooser);
    host.window.resize(700, 300);
    host.window.show();
    QSignalSpy chosen(chooser, &SettingsBackgroundChoices::chosen);
    chooser->showSelection(WidgetBackground::standard);

    // Both clicks go to the same tile while the model still shows the standard one, and each must
    // be reported.
    QTest::mouseClick(chooser->tile(WidgetBackground::dynamicGlass), Qt::LeftButton);
    QTest::mouseClick(chooser->tile(WidgetBackground::dynamicGlass), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(0).at(0).value<WidgetBackground>(), WidgetBackground::dynamicGlass);
    // The ring follows the model, not the click.
    EXPECT_TRUE(chooser->tile(WidgetBackground::standard)->isChecked());
    chooser->showSelection(WidgetBackground::dynamicGlass);
    EXPECT_TRUE(chooser->tile(WidgetBackground::dynamicGlass)->isChecked());
    EXPECT_FALSE(chooser->tile(WidgetBackground::standard)->isChecked());

    QAbstractButton* tile = chooser->tile(WidgetBackground::dynamicGlass);
    EXPECT_EQ(tile->accessibleName(), QStringLiteral("Tinted Glass"));
    const QImage ringed = renderWidget(*tile);
    // The ring runs along the tile's edge, so the probe is one pixel below the top at mid width.
    // The unselected tile is probed at the same spot and must differ.
    EXPECT_EQ(ringed.pixelColor(tile->width() / 2, 1).rgba(), accent().rgba());
    const QImage plain = renderWidget(*chooser->tile(WidgetBackground::standard));
    EXPECT_NE(plain.pixelColor(tile->width() / 2, 1), accent());
}

TEST(SettingsControlsTest, IllustrationPanelsImitateTheirStyles)
{
    const QSizeF size(160, 82);
    // Each call paints one style onto a fresh transparent image, so the styles can be compared at
    // the same points.
    auto draw = [&](WidgetBackground style) {
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        SettingsBackgroundIllustration::paint(painter, size, style);
        return image;
    };
    // Just inside the panel's left edge, below its rounded corner.
    const QPoint panelEdge(int(80 - 0.42 * 160) + 3, 41);
    EXPECT_EQ(draw(WidgetBackground::standard).pixelColor(panelEdge).rgba(),
              QColor::fromRgbF(0.27f, 0.21f, 0.57f).rgba());
    const QColor glass = draw(WidgetBackground::glass).pixelColor(panelEdge);
    // The tinted style is probed higher up, at y 16, where its black fade has to make it darker
    // than the plain glass.
    const QColor tinted = draw(WidgetBackground::dynamicGlass).pixelColor(QPoint(panelEdge.x(), 16));
    // Dark material over the light desktop, darker still under the black fade.
    EXPECT_LT(glass.lightness(), 150);
    EXPECT_LT(tinted.lightness(), glass.lightness());
    // The desktop corner is the gradient's light blue.
    const QColor corner = draw(WidgetBackground::dynamic).pixelColor(1, 1);
    EXPECT_GT(corner.blue(), 240);
    // Going through every enumerator makes a newly added style without a title fail here.
    for (const WidgetBackground style : allCases<WidgetBackground>()) {
        EXPECT_FALSE(SettingsBackgroundIllustration::title(style).isEmpty());
    }
    EXPECT_EQ(SettingsBackgroundIllustration::title(WidgetBackground::standard), QStringLiteral("Solid"));
    EXPECT_EQ(SettingsBackgroundIllustration::title(WidgetBackground::dynamic), QStringLiteral("Animated Artwork"));
    EXPECT_EQ(SettingsBackgroundIllustration::title(WidgetBackground::glass), QStringLiteral("Liquid Glass"));
}

} // namespace
} // namespace vt
