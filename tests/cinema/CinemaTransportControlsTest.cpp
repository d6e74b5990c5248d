/*
 * Checks the rows of playback buttons against a fake host: their sizes and frames at given widths,
 * the commands their buttons send, and what they show and tell assistive technologies. A test
 * builds a row on the fixture's host, clock and accessibility settings, changes the host's song or
 * flags directly and calls host.notify() so that an existing row takes the change up. Clicks come
 * back as entries in host.commands. Animations move only when a test advances the manual clock, so
 * values read without an advance have to be right at once.
 */
#include "cinema/CinemaTransportControls.h"
#include "cinema/TransportButton.h"
#include "raster/SymbolImage.h"

#include "support/FakeCinemaHost.h"
#include "support/FixedAccessibility.h"
#include "support/ManualFrameClock.h"
#include "support/ViewShots.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

#include <gtest/gtest.h>

using namespace vt;
using Command = CinemaHost::Command;

namespace {

class TransportTest : public testing::Test {
protected:
    void SetUp() override
    {
        host.play(200, 20, true);
        // The shuffle and repeat buttons are disabled for a song that lacks these, so the click
        // tests need both. No notify() has to follow, as no row exists yet.
        host.song->supportsShuffle = true;
        host.song->supportsRepeat = true;
    }

    // The rows are given these by reference or pointer and are locals of the test bodies, so they
    // are gone before the fixture's members are.
    test::FakeCinemaHost host;
    test::ManualFrameClock clock;
    test::FixedAccessibility accessibility;
};

// The frame is in the parent's coordinates, so for a responsive widget it counts from the corner
// of the row inside it.
QRect frameOf(const TransportButton* b)
{
    return b->geometry();
}

} // namespace

TEST_F(TransportTest, ResponsiveRowScalesAndDropsItsExtrasByWidth)
{
    struct Case {
        double width, scale;
        bool extras;
        QSizeF frame;
    };
    // The expected scales fit width / 360 kept between 1 and 1.8: 450 / 360 gives 1.25, 300 stays
    // at 1, and 720 would give 2 but stops at 1.8. Shuffle and repeat need the full 244 points, so
    // 244 keeps them and 243 falls back to the 148-point row. The frame is the unscaled size times
    // the scale, as in 244 * 1.8 = 439.2.
    for (const Case& c :
         {Case{300, 1, true, {244, 44}}, Case{200, 1, false, {148, 44}}, Case{450, 1.25, true, {305, 55}},
          Case{720, 1.8, true, {439.2, 79.2}}, Case{244, 1, true, {244, 44}}, Case{243, 1, false, {148, 44}}}) {
        SCOPED_TRACE(c.width);
        const auto m = ResponsiveHoverTransport::metrics(c.width);
        EXPECT_DOUBLE_EQ(m.scale, c.scale);
        EXPECT_EQ(m.extras, c.extras);
        EXPECT_NEAR(m.frame.width(), c.frame.width(), 1e-9);
        EXPECT_NEAR(m.frame.height(), c.frame.height(), 1e-9);
    }
    EXPECT_EQ(CinemaTransportControls::idealSize(true, true), QSizeF(244, 44));
    EXPECT_EQ(CinemaTransportControls::idealSize(true, false), QSizeF(148, 44));
    EXPECT_EQ(CinemaTransportControls::idealSize(false, true), QSizeF(316, 52));

    // The expected values fit fixed shares of the height of 40: 0.12 between the buttons, 0.8 for
    // the glyph and 1.15 for the width of the side frames. At 10 the spacing would be 1.2, so the
    // last check sees the lower limit of 4.
    const auto compact = CompactCinemaTransport::metrics(40);
    EXPECT_DOUBLE_EQ(compact.spacing, 4.8);
    EXPECT_DOUBLE_EQ(compact.glyphSize, 32);
    EXPECT_EQ(compact.sideFrame, QSizeF(46, 40));
    EXPECT_EQ(compact.centerFrame, QSizeF(40, 40));
    EXPECT_DOUBLE_EQ(CompactCinemaTransport::metrics(10).spacing, 4);
}

TEST_F(TransportTest, RowsPlaceTheirButtonsAtTheirFrames)
{
    // The regular row centres itself in all the width it is given.
    CinemaTransportControls regular(host, false, true, &clock, &accessibility);
    // The five buttons and four gaps of 20 add up to 44 + 48 + 52 + 48 + 44 + 80 = 316, which
    // leaves 50 of the 416 points on each side. Buttons lower than the row are centred in it, so a
    // 48-point one starts at y = 2.
    regular.resize(416, 52);
    test::saveViewShot(test::renderView(regular), QStringLiteral("transport-regular"));
    EXPECT_EQ(frameOf(regular.shuffleButton()), QRect(50, 2, 44, 48));
    EXPECT_EQ(frameOf(regular.previousButton()), QRect(114, 2, 48, 48));
    EXPECT_EQ(frameOf(regular.playPauseButton()), QRect(182, 0, 52, 52));
    EXPECT_EQ(frameOf(regular.nextButton()), QRect(254, 2, 48, 48));
    EXPECT_EQ(frameOf(regular.repeatButton()), QRect(322, 2, 44, 48));
    EXPECT_EQ(regular.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

    ResponsiveHoverTransport wide(host, 450, &clock, &accessibility);
    // A width of 450 gives a scale of 1.25, so 244 x 44 becomes 305 x 55. The play button is 55
    // wide and starts at (305 - 55) / 2 = 125; the 45-point shuffle button sits 5 points below the
    // top.
    wide.resize(wide.sizeHint());
    test::saveViewShot(test::renderView(wide), QStringLiteral("transport-responsive-450"));
    EXPECT_EQ(wide.size(), QSize(305, 55));
    const CinemaTransportControls* row = wide.row();
    EXPECT_EQ(row->geometry(), QRect(0, 0, 305, 55));
    EXPECT_EQ(frameOf(row->shuffleButton()), QRect(0, 5, 45, 45));
    EXPECT_EQ(frameOf(row->playPauseButton()), QRect(125, 0, 55, 55));
    EXPECT_DOUBLE_EQ(row->playPauseButton()->pointSize(), 25 * 1.25);

    ResponsiveHoverTransport narrow(host, 200, &clock, &accessibility);
    EXPECT_EQ(narrow.sizeHint(), QSize(148, 44));
    // This widget is not shown, so isVisible() would be false for all its buttons; isHidden()
    // tells whether this one was hidden on purpose.
    EXPECT_TRUE(narrow.row()->shuffleButton()->isHidden());

    // The exact width is 46 + 4.8 + 40 + 4.8 + 46 = 141.6, which becomes 142 whole pixels. The
    // frames are rounded from their exact places, 50.8 to 51 and 95.6 to 96, so rounding does not
    // add up along the row.
    CompactCinemaTransport glyphs(host, 40, &clock, &accessibility);
    test::saveViewShot(test::renderView(glyphs), QStringLiteral("transport-glyphs-40"));
    EXPECT_EQ(glyphs.size(), QSize(142, 40));
    EXPECT_EQ(frameOf(glyphs.previousButton()), QRect(0, 0, 46, 40));
    EXPECT_EQ(frameOf(glyphs.playPauseButton()), QRect(51, 0, 40, 40));
    EXPECT_EQ(frameOf(glyphs.nextButton()), QRect(96, 0, 46, 40));
    EXPECT_DOUBLE_EQ(glyphs.playPauseButton()->pointSize(), 32);
}

TEST_F(TransportTest, EachButtonSendsItsCommandUnlessOneIsInFlight)
{
    CinemaTransportControls row(host, true, true, &clock, &accessibility);
    // inFlight stays false between the clicks, so none of them blocks the next.
    for (TransportButton* b :
         {row.shuffleButton(), row.previousButton(), row.playPauseButton(), row.nextButton(), row.repeatButton()}) {
        b->click();
    }
    EXPECT_EQ(host.commands,
              (QList{Command::advanceShuffle, Command::previous, Command::togglePlayback, Command::next,
                     Command::advanceRepeat}));

    host.inFlight = true;
    host.notify();
    for (TransportButton* b :
         {row.shuffleButton(), row.previousButton(), row.playPauseButton(), row.nextButton(), row.repeatButton()}) {
        EXPECT_FALSE(b->isEnabled()) << b->accessibleName().toStdString();
        // click() does nothing on a disabled button, so the count below stays at the five commands
        // sent before.
        b->click();
    }
    EXPECT_EQ(host.commands.size(), 5);
    host.inFlight = false;
    host.notify();
    EXPECT_TRUE(row.playPauseButton()->isEnabled());

    CompactCinemaTransport glyphs(host, 40, &clock, &accessibility);
    glyphs.previousButton()->click();
    glyphs.playPauseButton()->click();
    glyphs.nextButton()->click();
    // The commands of the first row are still in the list, so those of the glyph row start at
    // index 5.
    EXPECT_EQ(host.commands.mid(5), (QList{Command::previous, Command::togglePlayback, Command::next}));
    host.inFlight = true;
    host.notify();
    EXPECT_FALSE(glyphs.playPauseButton()->isEnabled());
}

TEST_F(TransportTest, ShuffleAndRepeatShowWhatThePlayerReports)
{
    struct Case {
        const char* what;
        bool hasSong = true;
        bool shuffleOn = false, canShuffle = true;
        bool repeatOn = false, repeatOne = false, canRepeat = true;
        double shuffleOpacity;
        const char* shuffleValue;
        const char* shuffleHelp;
        bool shuffleEnabled;
        const char* repeatSymbol;
        double repeatOpacity;
        const char* repeatValue;
        const char* repeatHelp;
        bool repeatEnabled;
    };
    // The repeat glyph follows repeatOne while its opacity follows whether repeat is on, so
    // "repeat one while off" shows repeat.1 at 0.38. Lack of support changes the value, the help
    // and the enabled state but not the opacity: a shuffle that is on yet unsupported stays at 1.
    const Case cases[] = {
        {"shuffle off, repeat one", true, false, true, true, true, true, 0.38, "Off", "Shuffle off", true, "repeat.1",
         1, "Repeat one", "Repeat one", true},
        {"shuffle on, repeat all", true, true, true, true, false, true, 1, "On", "Shuffle on", true, "repeat", 1,
         "Repeat all", "Repeat all", true},
        {"repeat one while off", true, false, true, false, true, true, 0.38, "Off", "Shuffle off", true, "repeat.1",
         0.38, "Repeat one", "Repeat one", true},
        {"cannot shuffle or repeat", true, true, false, true, false, false, 1, "Unavailable",
         "Shuffle unavailable from this player", false, "repeat", 1, "Unavailable",
         "Repeat unavailable from this player", false},
        {"no song", false, false, true, false, false, true, 0.38, "Unavailable", "Shuffle unavailable from this player",
         false, "repeat", 0.38, "Unavailable", "Repeat unavailable from this player", false},
    };
    CinemaTransportControls row(host, false, true, &clock, &accessibility);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.hasSong) {
            // play() comes before the flags, which are written through host.song and need a song
            // to be there.
            host.play(200, 20, true);
            host.song->shuffleEnabled = c.shuffleOn;
            host.song->supportsShuffle = c.canShuffle;
            host.song->repeatEnabled = c.repeatOn;
            host.song->repeatOne = c.repeatOne;
            host.song->supportsRepeat = c.canRepeat;
        } else {
            host.song.reset();
        }
        host.notify();
        const TransportButton* shuffle = row.shuffleButton();
        const TransportButton* repeat = row.repeatButton();
        // No frame has run since notify(), so labelOpacity() has to give the opacity of the new
        // state, not a value on the way from the previous case.
        EXPECT_DOUBLE_EQ(shuffle->labelOpacity(), c.shuffleOpacity);
        EXPECT_EQ(shuffle->accessibleValue(), QString::fromLatin1(c.shuffleValue));
        EXPECT_EQ(shuffle->toolTip(), QString::fromLatin1(c.shuffleHelp));
        EXPECT_EQ(shuffle->isEnabled(), c.shuffleEnabled);
        EXPECT_EQ(repeat->symbol(), QString::fromLatin1(c.repeatSymbol));
        EXPECT_DOUBLE_EQ(repeat->labelOpacity(), c.repeatOpacity);
        EXPECT_EQ(repeat->accessibleValue(), QString::fromLatin1(c.repeatValue));
        EXPECT_EQ(repeat->toolTip(), QString::fromLatin1(c.repeatHelp));
        EXPECT_EQ(repeat->isEnabled(), c.repeatEnabled);
        // Without a song the other buttons stay enabled; the model drops their commands.
        EXPECT_TRUE(row.playPauseButton()->isEnabled());
        // Every glyph a state asks for is one we draw.
        for (const TransportButton* b : row.findChildren<TransportButton*>()) {
            EXPECT_TRUE(SymbolImage::exists(b->symbol())) << b->symbol().toStdString();
        }
    }
}

TEST_F(TransportTest, PlayPauseFollowsPlaybackAndTellsAssistiveTechnologies)
{
    CinemaTransportControls row(host, false, true, &clock, &accessibility);
    TransportButton* play = row.playPauseButton();
    // The symbol shows what a press will do, so a playing song gives the pause glyph.
    EXPECT_EQ(play->symbol(), QStringLiteral("pause.fill"));
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(play);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::Button);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Pause"));

    host.song->isPlaying = false;
    host.notify();
    // The symbol and the accessible name switch with notify(), before the clock moves; only the
    // drawing takes time.
    EXPECT_EQ(play->symbol(), QStringLiteral("play.fill"));
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Play"));
    // The glyphs cross-fade over a few frames, then the clock stops.
    EXPECT_TRUE(clock.isTicking());
    clock.advance(0.1);
    clock.advance(0.1);
    EXPECT_FALSE(clock.isTicking());

    ASSERT_NE(a11y->actionInterface(), nullptr);
    a11y->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(host.commands, (QList{Command::togglePlayback}));

    QAccessibleInterface* shuffle = QAccessible::queryAccessibleInterface(row.shuffleButton());
    EXPECT_EQ(shuffle->text(QAccessible::Name), QStringLiteral("Shuffle"));
    EXPECT_EQ(shuffle->text(QAccessible::Value), QStringLiteral("Off"));
    EXPECT_EQ(shuffle->text(QAccessible::Help), QStringLiteral("Shuffle off"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(row.previousButton())->text(QAccessible::Name),
              QStringLiteral("Previous track"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(row.nextButton())->text(QAccessible::Name),
              QStringLiteral("Next track"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(row.repeatButton())->text(QAccessible::Name),
              QStringLiteral("Repeat"));
}

TEST_F(TransportTest, ReduceMotionSwapsGlyphsAndOpacitiesAtOnce)
{
    // Set before the row is built and the song changes, so neither change below may start a fade.
    accessibility.setReduceMotion(true);
    CinemaTransportControls row(host, false, true, &clock, &accessibility);
    host.song->isPlaying = false;
    host.song->shuffleEnabled = true;
    host.notify();
    EXPECT_EQ(row.playPauseButton()->symbol(), QStringLiteral("play.fill"));
    EXPECT_FALSE(clock.isTicking());

    // Drawn at once: the shuffle glyph at full strength.
    TransportButton* shuffle = row.shuffleButton();
    // DrawChildren leaves out the window background, so the alpha in the image comes from the
    // button's own drawing.
    QImage image(shuffle->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    shuffle->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The strongest pixel tells the glyph's opacity wherever the glyph lies. At the off state's
    // 0.38 it would reach only about 97 of 255, and during a fade something in between.
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
        }
    }
    EXPECT_EQ(strongest, 255);
}
