/*
 * Runs a real PlayerView, with its glass and content, against fake hosts and checks the result
 * through widget state and rendered pixels. A test sets fields on the fakes, builds the view with
 * make(), and after later changes to a host calls notify() before reading the view again. Menus
 * and alerts go to presenters that the fixture installs, so a right click ends in a counter and a
 * list the test can read. The pixel tests render the view offscreen and compare single points or
 * whole pictures, which ties them to the window sizes they pass to make().
 */
#include "shell/PlayerContent.h"
#include "shell/NativePlayerGlass.h"
#include "shell/PlayerView.h"

#include "cinema/CinemaArtwork.h"
#include "platform/AppearanceMenu.h"
#include "support/FakeBackgroundHost.h"
#include "support/FakeCinemaHost.h"
#include "support/FakeLyricViewHost.h"
#include "support/FixedAccessibility.h"
#include "support/ImageDifference.h"
#include "support/ManualClock.h"
#include "support/ManualFrameClock.h"
#include "support/ViewShots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vt;

namespace {

// Members are destroyed in reverse order of declaration, so the view goes before the clocks and
// hosts it was built on. Keep the fakes above it, and frames above lyricHost, which is constructed
// from it.
class PlayerContentTest : public testing::Test {
protected:
    void SetUp() override { test::useTestFont(); }

    // Shows a fresh view and replaces the one before. The new view is built before the old one is
    // destroyed, so both briefly share the same fakes, and a reference from an earlier call
    // dangles afterwards.
    PlayerView& make(QSize size = {640, 440}, bool translucent = false)
    {
        view = std::make_unique<PlayerView>(VersetideCinemaView::Hosts{host, background, lyricHost, clock},
                                            CinemaActions::Hooks{}, nullptr, &frames, &accessibility);
        // Has to come before show(): Qt settles whether the window has an alpha channel when it
        // creates the native window.
        view->setAttribute(Qt::WA_TranslucentBackground, translucent);
        view->glass()->setAlertPresenter([this](const QString& title) { alerts.append(title); });
        // Stands in for popping the menu up: it counts the call and triggers the item whose text
        // equals menuPick, while the menu still exists. Tests read menus and alerts right after
        // rightClick(), so they rely on this running within the event's delivery.
        view->glass()->setMenuPresenter([this](QMenu& menu, QPoint) {
            ++menus;
            for (QAction* action : menu.actions()) {
                if (action->text() == menuPick) {
                    action->trigger();
                }
            }
        });
        view->resize(size);
        view->show();
        return *view;
    }
    PlayerContent& content() { return *view->glass()->content(); }
    // Call it after the fakes' fields are set, so that the view refreshes from the finished state.
    // The background choice sits in both fakes, hence both notify.
    void notify()
    {
        host.notify();
        background.notify();
    }
    // Sends the event to the deepest child under the point, in that child's own coordinates, as a
    // real click would. A child that ignores it lets Qt pass it on to its parents, so this also
    // tests that widgets on top don't swallow the menu. The assertion leaves only this helper when
    // no child is there; the test itself goes on.
    void rightClick(QPoint at)
    {
        QWidget* target = view->childAt(at);
        ASSERT_NE(target, nullptr);
        QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFrom(view.get(), at), view->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
    }

    test::ManualClock clock;
    test::ManualFrameClock frames;
    test::FixedAccessibility accessibility;
    test::FakeCinemaHost host;
    test::FakeBackgroundHost background;
    test::FakeLyricViewHost lyricHost{frames};
    std::unique_ptr<PlayerView> view;
    QStringList alerts;
    int menus = 0;
    QString menuPick;
};

} // namespace

TEST_F(PlayerContentTest, TheEmptyStateNamesTheProgramAndOffersTheButton)
{
    host.integrationEnabled = true;
    make();
    // isVisibleTo() asks whether the widget would show if the content did, so the answer doesn't
    // depend on the window's own state.
    EXPECT_TRUE(content().emptyState()->isVisibleTo(&content()));
    EXPECT_FALSE(content().cinemaView()->isVisibleTo(&content()));
    EXPECT_EQ(content().statusLabel()->text(), QStringLiteral("Open your music player and start a song."));
    // Plain text matters because the status can hold markup characters, as the text set further
    // down does; with automatic detection the label would render the tags.
    EXPECT_EQ(content().statusLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(content().emptyStateButton()->text(), QStringLiteral("Refresh"));
    bool named = false;
    for (QLabel* label : content().emptyState()->findChildren<QLabel*>()) {
        named = named || label->text() == QLatin1String("Versetide");
    }
    EXPECT_TRUE(named);
    content().emptyStateButton()->click();
    // With the integration already on, the button still asks the host to enable it; the counter is
    // cumulative, so the second title brings it to 2.
    EXPECT_EQ(host.enables, 1);

    host.integrationEnabled = false;
    host.statusText = QStringLiteral("<b>Player</b> & co");
    notify();
    EXPECT_EQ(content().emptyStateButton()->text(), QStringLiteral("Enable player integration"));
    content().emptyStateButton()->click();
    EXPECT_EQ(host.enables, 2) << "both titles turn the integration on";
    EXPECT_EQ(content().statusLabel()->text(), QStringLiteral("<b>Player</b> & co")) << "shown as it is";

    // A song alone swaps the two views, although the integration is still off here.
    host.play(200, 10);
    notify();
    EXPECT_TRUE(content().cinemaView()->isVisibleTo(&content()));
    EXPECT_FALSE(content().emptyState()->isVisibleTo(&content()));
}

TEST_F(PlayerContentTest, ThePlaybackAlertShowsTheErrorUntilOk)
{
    host.play(200, 10);
    make();
    EXPECT_EQ(content().playbackAlert(), nullptr);
    host.error = QStringLiteral("Open <i>Music</i> and try again.");
    // The alert must not block: the test goes on past this call to inspect the box and click its
    // button.
    notify();
    QMessageBox* alert = content().playbackAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Playback control unavailable"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Open <i>Music</i> and try again."));
    // Checks all labels in the box, since a single one left on automatic format would turn the <i>
    // tags into italics.
    for (QLabel* label : alert->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    ASSERT_NE(alert->button(QMessageBox::Ok), nullptr);
    EXPECT_EQ(alert->button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
    alert->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(host.error.has_value()) << "OK clears the error";
}

TEST_F(PlayerContentTest, TheMenuComesOnEveryRightClickAndReportsMissingLyrics)
{
    host.play(200, 10);
    host.lyricLines = false;
    make({640, 440});
    rightClick(QPoint(600, 60));
    EXPECT_EQ(menus, 1);
    // Also over the artwork, which is a button of its own.
    const QWidget* artwork = content().cinemaView()->findChild<CinemaArtwork*>();
    ASSERT_NE(artwork, nullptr);
    // There may be several artwork widgets, but only visible ones are clicked. The count of 2
    // below therefore also says that exactly one is showing.
    for (CinemaArtwork* art : content().cinemaView()->findChildren<CinemaArtwork*>()) {
        if (art->isVisibleTo(view.get())) {
            rightClick(art->mapTo(view.get(), art->rect().center()));
        }
    }
    EXPECT_EQ(menus, 2);

    menuPick = QStringLiteral("Lyrics unavailable");
    rightClick(QPoint(600, 60));
    EXPECT_EQ(alerts, QStringList{QStringLiteral("This song has no available lyrics")});
    rightClick(QPoint(600, 60));
    // The list is never emptied, so two picks leave two entries; a pick reported twice would
    // already fail the comparison above.
    EXPECT_EQ(alerts.size(), 2) << "once per pick";
}

// The darkest and the lightest grey an item's row of a rendered menu holds.
std::pair<int, int> greyRange(const QImage& shot, const QMenu& menu, const QString& title)
{
    // The extremes start swapped, so the first pixel sets both. A title that isn't in the menu
    // gives {255, 0}, which fails at least one check in either appearance below, so a renamed item
    // can't pass unnoticed.
    int darkest = 255;
    int lightest = 0;
    for (QAction* action : menu.actions()) {
        if (action->text() != title) {
            continue;
        }
        // Clipped to the picture, so that pixel() is never asked for a point outside it.
        const QRect row = menu.actionGeometry(action) & shot.rect();
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x <= row.right(); ++x) {
                const int grey = qGray(shot.pixel(x, y));
                darkest = std::min(darkest, grey);
                lightest = std::max(lightest, grey);
            }
        }
    }
    return {darkest, lightest};
}

TEST_F(PlayerContentTest, TheMenuFollowsTheAppearanceAndShowsMissingLyricsAsSecondary)
{
    host.play(200, 10);
    host.lyricLines = false;
    make({640, 440});
    QImage shot;
    QMenu* shown = nullptr;
    QPalette submenu;
    view->glass()->setMenuPresenter([&](QMenu& menu, QPoint) {
        // The menu is never popped up here, so the signal is sent by hand to run whatever prepares
        // the menu before it shows. The resize then gives it the size its items need before it is
        // grabbed.
        QMetaObject::invokeMethod(&menu, "aboutToShow");
        menu.resize(menu.sizeHint());
        shot = menu.grab().toImage();
        for (QAction* action : menu.actions()) {
            if (action->menu()) {
                submenu = action->menu()->palette();
            }
        }
        // Used afterwards only as a sign that the presenter ran; the menu may be gone once this
        // returns, so don't dereference it outside.
        shown = &menu;
        // Measured while the menu still lives.
        const auto [secondaryDark, secondaryLight] = greyRange(shot, menu, QStringLiteral("Lyrics unavailable"));
        const auto [primaryDark, primaryLight] = greyRange(shot, menu, QStringLiteral("Hide media controls"));
        if (accessibility.darkAppearance()) {
            EXPECT_LT(primaryDark, 80) << "a dark menu";
            EXPECT_GT(primaryLight, 200) << "with light text";
            // On a dark menu the text is the lightest part of a row, on a light one the darkest.
            // With a primary row from 40 to 230, the secondary text's lightest grey must lie
            // between 101 and 169: dimmer than primary text, yet clear of the background.
            EXPECT_LT(secondaryLight, primaryLight - 60) << "the missing lyrics read secondary";
            EXPECT_GT(secondaryLight, primaryDark + 60) << "yet readable";
            EXPECT_LT(qGray(submenu.color(QPalette::Window).rgb()), 80) << "its submenus too";
        } else {
            EXPECT_GT(primaryLight, 200) << "a light menu";
            EXPECT_LT(primaryDark, 60) << "with dark text";
            EXPECT_GT(secondaryDark, primaryDark + 60) << "the missing lyrics read secondary";
            EXPECT_LT(secondaryDark, primaryLight - 60) << "yet readable";
            EXPECT_GT(qGray(submenu.color(QPalette::Window).rgb()), 180) << "its submenus too";
        }
    });
    // The same view serves both passes without a notify(), so the menu has to pick up the
    // appearance each time it opens.
    for (const bool dark : {true, false}) {
        accessibility.setDarkAppearance(dark);
        // Cleared on each pass, or the first menu would satisfy the assertion for the second.
        shown = nullptr;
        rightClick(QPoint(600, 60));
        ASSERT_NE(shown, nullptr);
        test::saveViewShot(shot, dark ? QStringLiteral("player-menu-dark") : QStringLiteral("player-menu-light"));
    }

    // With lyrics, the item is an ordinary one.
    host.lyricLines = true;
    notify();
    view->glass()->setMenuPresenter([&](QMenu& menu, QPoint) {
        for (QAction* action : menu.actions()) {
            if (action->text() == QStringLiteral("Hide lyrics")) {
                EXPECT_FALSE(AppearanceMenu::isSecondary(action));
                shown = &menu;
            }
        }
    });
    shown = nullptr;
    rightClick(QPoint(600, 60));
    // Fails if no item reads "Hide lyrics", in which case the check inside the presenter would
    // never have run.
    EXPECT_NE(shown, nullptr);
}

TEST_F(PlayerContentTest, CornersAreRoundUnlessInFullScreen)
{
    host.play(200, 10);
    auto& v = make({400, 300});
    const QImage round = test::renderView(v, Qt::transparent);
    test::saveViewShot(round, QStringLiteral("player-content-round"));
    // With a radius of 26 the curve's centre is at (26, 26). The middle of this pixel is about
    // 34.6 away from it, well outside.
    EXPECT_EQ(qAlpha(round.pixel(1, 1)), 0) << "the corner outside the radius is clear";
    EXPECT_EQ(qAlpha(round.pixel(200, 150)), 255);
    EXPECT_EQ(v.glass()->cornerRadius(), 26);

    host.zoomed = true;
    notify();
    EXPECT_EQ(v.glass()->cornerRadius(), 0);
    // Taken after the radius has become 0, so the next notify() brings no change and must leave
    // the count alone.
    const int applications = v.glass()->cornerApplications();
    notify();
    EXPECT_EQ(v.glass()->cornerApplications(), applications) << "the same radius changes nothing";
    const QImage square = test::renderView(v, Qt::transparent);
    EXPECT_EQ(qAlpha(square.pixel(1, 1)), 255) << "square corners in full screen";
}

// The window's shape follows the painted curve: a compositor draws its
// shadow and takes the pointer from it, so it must neither cut a pixel the
// window shows nor keep a corner the window cleared.
TEST_F(PlayerContentTest, TheWindowsShapeFollowsTheRoundedCorners)
{
    host.play(200, 10);
    for (const bool translucent : {true, false}) {
        SCOPED_TRACE(translucent ? "translucent" : "opaque");
        auto& v = make({400, 300}, translucent);
        const QRegion shape = NativePlayerGlass::cornerShape(v.size(), PlayerContent::cornerRadius, translucent);
        ASSERT_NE(v.windowHandle(), nullptr);
        EXPECT_EQ(v.windowHandle()->mask(), shape) << "the window carries the shape";

        const QImage shot = test::renderView(v, Qt::transparent);
        // Counts pixels inside the shape, painted pixels the shape loses, and cleared pixels it
        // keeps. A plain rectangle would lose none, but would keep roughly 580 cleared ones, (4 -
        // π) × 26², far over the 8 allowed.
        int kept = 0;
        int cut = 0;
        int clearKept = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const int alpha = qAlpha(shot.pixel(x, y));
                const bool inside = shape.contains(QPoint(x, y));
                kept += inside ? 1 : 0;
                // A translucent window keeps every pixel it paints; an opaque
                // one only those it paints at least half.
                cut += !inside && alpha >= (translucent ? 1 : 128) ? 1 : 0;
                clearKept += inside && alpha < (translucent ? 1 : 128) ? 1 : 0;
            }
        }
        EXPECT_EQ(cut, 0) << "no painted pixel falls outside the shape";
        EXPECT_LE(clearKept, 8) << "hardly a cleared pixel inside it";
        EXPECT_LT(kept, 400 * 300) << "the corners are cut";

        v.resize(500, 320);
        EXPECT_EQ(v.windowHandle()->mask(),
                  NativePlayerGlass::cornerShape(QSize(500, 320), PlayerContent::cornerRadius, translucent))
            << "the shape follows a resize";
        host.zoomed = true;
        notify();
        // An empty mask means the window has no shape of its own and is the full rectangle.
        EXPECT_TRUE(v.windowHandle()->mask().isEmpty()) << "square in full screen";
        // The host outlives the view, so the next pass would otherwise start in full screen.
        host.zoomed = false;
        notify();
    }
}

// The rounded corners, the outline and the views over the background go
// straight into the backing store's pixels: the painter's own picture, pixel
// for pixel (a pixmap target goes through the painter everywhere).
TEST_F(PlayerContentTest, StraightIntoThePixelsTheFrameLooksAsPainted)
{
    host.play(200, 10);
    auto& v = make({400, 300});
    QImage direct(v.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the corners are expected to stay clear.
    direct.fill(Qt::transparent);
    v.render(&direct, QPoint(), QRegion(), QWidget::DrawChildren);
    QPixmap painted(v.size());
    painted.fill(Qt::transparent);
    v.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
    // Brought to the image's own format, so that the comparison sees the same representation on
    // both sides.
    const QImage reference = painted.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(test::largestDifference(direct, reference), 0);
    EXPECT_EQ(qAlpha(direct.pixel(1, 1)), 0) << "the corner is cut";
}

TEST_F(PlayerContentTest, TheGlassIsADarkTintOverWhatLiesBehind)
{
    host.play(200, 10);
    host.background = WidgetBackground::glass;
    background.stored.widgetBackground = WidgetBackground::glass;
    background.song = true;
    auto& v = make({400, 300});
    EXPECT_TRUE(v.glass()->hasGlass());
    const QImage glass = test::renderView(v, Qt::transparent);
    test::saveViewShot(glass, QStringLiteral("player-glass"));
    // Near the bottom-right corner but inside its curve: about 8 pixels from the curve's centre at
    // (374, 274).
    const QRgb middle = glass.pixel(380, 280);
    // 0.18 × 255 is 45.9, so an alpha of 46.
    EXPECT_NEAR(qAlpha(middle), 46, 3) << "black at 0.18 over the clear surface";
    EXPECT_LT(qRed(middle), 10);

    accessibility.setReduceTransparency(true);
    notify();
    EXPECT_FALSE(v.glass()->hasGlass());
    const QImage solid = test::renderView(v, Qt::transparent);
    // qRgb() carries full alpha, so this equality also proves the surface opaque.
    EXPECT_EQ(solid.pixel(380, 280), qRgb(17, 17, 17)) << "solid onyx under Reduce Transparency";
}

TEST_F(PlayerContentTest, EveryEdgeCarriesTheSameFaintStroke)
{
    host.play(200, 10);
    host.background = WidgetBackground::glass;
    background.stored.widgetBackground = WidgetBackground::glass;
    background.song = true;
    accessibility.setReduceTransparency(true);
    auto& v = make({400, 300});
    // The same values over a clear and a black backdrop show that the stroke lies on the solid
    // onyx; drawn on the bare backdrop, it would leave a translucent white over the clear one.
    for (const QColor& backdrop : {QColor(Qt::transparent), QColor(Qt::black)}) {
        const QImage image = test::renderView(v, backdrop);
        // White at 0.13 over the solid onyx: 33 + 17 × 222 / 255.
        for (const QPoint at : {QPoint(0, 150), QPoint(399, 150), QPoint(200, 0), QPoint(200, 299)}) {
            EXPECT_EQ(image.pixel(at), qRgb(48, 48, 48)) << at.x() << "," << at.y();
        }
        EXPECT_EQ(image.pixel(1, 150), qRgb(17, 17, 17)) << "one pixel wide";
        EXPECT_EQ(image.pixel(398, 150), qRgb(17, 17, 17));
    }
}

TEST_F(PlayerContentTest, TheEmptyStatesButtonStandsOutFromTheBackground)
{
    auto& v = make();
    const QImage shot = test::renderView(v, Qt::transparent);
    test::saveViewShot(shot, QStringLiteral("player-empty-state"));
    QPushButton* button = content().emptyStateButton();
    // The picture covers the whole view, so the button's place is mapped into the view's
    // coordinates.
    const QRect frame(button->mapTo(&v, QPoint(0, 0)), button->size());
    // Inside the button's edge, clear of its title, against just outside it.
    const QColor inside = shot.pixelColor(frame.left() + 3, frame.center().y());
    const QColor outside = shot.pixelColor(frame.left() - 6, frame.center().y());
    // The three channels' differences are added up: a grey 14 levels apart gives 42 and passes, 13
    // gives 39 and fails.
    const int difference = std::abs(inside.red() - outside.red()) + std::abs(inside.green() - outside.green())
        + std::abs(inside.blue() - outside.blue());
    EXPECT_GT(difference, 40) << "inside " << inside.name().toStdString() << ", outside "
                              << outside.name().toStdString();
}

TEST_F(PlayerContentTest, TheStatusSentenceWrapsOnlyWhereTheWindowIsNarrow)
{
    make({640, 440});
    QLabel* status = content().statusLabel();
    // The font's line height is the yardstick: a label lower than two of them can hold only one
    // line.
    const int line = status->fontMetrics().height();
    EXPECT_LT(status->height(), 2 * line) << "one line in a window this wide";

    view->resize(200, 440);
    // Lets pending layout work run, so that the label's height is that of the narrow window.
    QCoreApplication::processEvents();
    EXPECT_GE(status->height(), 2 * line) << "wrapped in a narrow one";
    EXPECT_LE(status->width(), 200);
}
