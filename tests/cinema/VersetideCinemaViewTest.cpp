/*
 * Drives a VersetideCinemaView against fake hosts and checks which composition it picks, where its
 * parts land, how they fade and glide, and what it paints. A test sets fields on the host, builds
 * the view with make() or announces the change with changed(), then reads the result. Time moves
 * through a manual frame clock, so a transition stays where it is until frames are advanced,
 * unless Reduce Motion makes it land at once. Hover and clicks are sent as events straight to the
 * widgets, and the pointer position the view can ask for is a fixture field.
 */
#include "cinema/VersetideCinemaView.h"

#include "cinema/ArtworkOnlyView.h"
#include "cinema/CinemaArtwork.h"
#include "cinema/CinemaTransportControls.h"
#include "cinema/PlaybackBar.h"
#include "cinema/TrackMetaView.h"
#include "lyricview/LyricsStack.h"
#include "model/ModelHarness.h"
#include "support/FakeBackgroundHost.h"
#include "support/FakeCinemaHost.h"
#include "support/FakeLyricViewHost.h"
#include "support/FixedAccessibility.h"
#include "support/ImageDifference.h"
#include "support/ManualClock.h"
#include "support/ManualFrameClock.h"
#include "support/ViewShots.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace vt;
using Composition = VersetideCinemaView::Composition;

namespace {

class CinemaViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::useTestFont();
        host.play(200, 30);
        host.lyricLines = true;
        lyricHost.setLyrics(test::lineTimeline(QStringLiteral("test"), 6));
    }

    VersetideCinemaView& make(QSize size)
    {
        // Hands over the fixture's own fakes, so the tests can change them while the view is
        // alive. A second call replaces the earlier view.
        view = std::make_unique<VersetideCinemaView>(VersetideCinemaView::Hosts{host, background, lyricHost, clock},
                                                     nullptr, &frames, &accessibility);
        // The lambda reads `pointer` when the view asks, so a test may move it later. It is set
        // before the view is sized and shown, so the first layout already has it.
        view->setPointerSource([this] { return pointer; });
        view->resize(size);
        view->show();
        return *view;
    }
    void changed() { host.notify(); }
    // Frames over `seconds` in 1/60 s steps.
    void run(double seconds)
    {
        // The steps go on until their sum reaches `seconds`, so the last one may overshoot:
        // run(0.01) still advances a full 1/60 s.
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            frames.advance(1.0 / 60);
        }
    }
    void click(QPoint at)
    {
        QWidget* target = view->childAt(at);
        // A failed ASSERT returns from this helper alone; the test that called it goes on.
        ASSERT_NE(target, nullptr);
        // sendEvent delivers to this very widget without mapping, so the position has to be in its
        // own coordinates. An ignored press still travels up to the parents, so a click on a bare
        // margin can reach the view.
        const QPointF local = target->mapFrom(view.get(), QPointF(at));
        QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                          {});
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                            {});
        QApplication::sendEvent(target, &release);
    }
    void hoverStrip(bool inside)
    {
        QEvent event(inside ? QEvent::Enter : QEvent::Leave);
        if (inside) {
            // Qt widgets expect Enter to arrive as a QEnterEvent with positions, while Leave is a
            // plain QEvent. Neither touches `pointer`, so hover events and the pointer source can
            // disagree.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(view->strip(), &enter);
        } else {
            QApplication::sendEvent(view->strip(), &event);
        }
    }

    test::ManualClock clock;
    test::ManualFrameClock frames;
    test::FixedAccessibility accessibility;
    test::FakeCinemaHost host;
    test::FakeBackgroundHost background;
    // Built from `frames`, which therefore has to be declared above it.
    test::FakeLyricViewHost lyricHost{frames};
    // In global coordinates, and far outside the view until a test moves it.
    QPoint pointer{-1000, -1000};
    // Declared last so that it is destroyed first, while the hosts, clocks and accessibility it
    // was given still exist.
    std::unique_ptr<VersetideCinemaView> view;
};

} // namespace

TEST_F(CinemaViewTest, CompositionsAtTheBoundarySizes)
{
    // The inputs come first, then the expected composition and whether the hover strip shows.
    // Several sizes sit right at a limit: 640 / 512 is exactly 1.25 and immersive, 639 / 512 is
    // about 1.248 and collapsed; 299 wide or 259 high is small enough for the full cover.
    struct Case {
        const char* name;
        QSize size;
        PlayerLayoutMode mode;
        bool showLyrics;
        bool lines;
        bool loading;
        bool zoomed;
        Composition expected;
        bool strip;
    } cases[] = {
        {"ratio exactly 1.25",
         {640, 512},
         PlayerLayoutMode::full,
         true,
         true,
         false,
         false,
         Composition::immersive,
         false},
        {"one point narrower",
         {639, 512},
         PlayerLayoutMode::full,
         true,
         true,
         false,
         false,
         Composition::collapsed,
         true},
        {"compact never immersive",
         {1600, 800},
         PlayerLayoutMode::compact,
         true,
         true,
         false,
         false,
         Composition::collapsed,
         true},
        {"narrow window", {299, 400}, PlayerLayoutMode::full, true, true, false, false, Composition::fullArtwork, true},
        {"short window", {800, 259}, PlayerLayoutMode::full, true, true, false, false, Composition::fullArtwork, true},
        {"full screen is never full artwork",
         {250, 250},
         PlayerLayoutMode::full,
         true,
         true,
         false,
         true,
         Composition::collapsed,
         true},
        {"lyrics hidden",
         {800, 600},
         PlayerLayoutMode::full,
         false,
         true,
         false,
         false,
         Composition::artworkOnly,
         false},
        {"loading without lines: no strip",
         {600, 600},
         PlayerLayoutMode::full,
         true,
         false,
         true,
         false,
         Composition::collapsed,
         false},
        {"no lyrics, small",
         {440, 300},
         PlayerLayoutMode::full,
         true,
         false,
         false,
         false,
         Composition::fullArtwork,
         true},
        {"no lyrics, larger",
         {600, 500},
         PlayerLayoutMode::full,
         true,
         false,
         false,
         false,
         Composition::artworkOnly,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.layout = c.mode;
        host.lyricsShown = c.showLyrics;
        host.lyricLines = c.lines;
        host.shownPresentation = c.loading ? PlaybackPresentation::loadingLyrics() : PlaybackPresentation::ready();
        host.zoomed = c.zoomed;
        // The host is filled in before the view is built, and each case gets a new view, so no
        // transition from the previous case can blur the result.
        auto& v = make(c.size);
        EXPECT_EQ(v.composition(), c.expected);
        const bool full = c.expected == Composition::fullArtwork;
        const bool lyricsLayout = c.expected == Composition::immersive || c.expected == Composition::collapsed;
        EXPECT_EQ(v.mainGroup()->isVisibleTo(&v), !full) << "the main group stays, hidden, under the cover";
        EXPECT_EQ(v.fullArtwork()->isVisibleTo(&v), full);
        if (!full) {
            EXPECT_EQ(v.lyricsLayout()->isVisibleTo(v.mainGroup()), lyricsLayout);
            EXPECT_EQ(v.artworkOnly()->isVisibleTo(v.mainGroup()), !lyricsLayout);
        }
        if (lyricsLayout) {
            EXPECT_EQ(v.controlsBlock()->isVisibleTo(v.lyricsLayout()), c.expected == Composition::immersive)
                << "the controls block shows only in the immersive composition";
            EXPECT_EQ(v.lyricsStack()->activeAtTop(), c.expected != Composition::immersive);
        }
        EXPECT_EQ(v.strip()->isVisibleTo(&v), c.strip);
        EXPECT_EQ(v.fullArtwork()->fullBleed(), true);
    }
}

TEST_F(CinemaViewTest, GeometryFollowsTheReflowFrames)
{
    auto& v = make({900, 600});
    ASSERT_EQ(v.composition(), Composition::immersive);
    const QRect art = v.artwork()->geometry();
    // 306 is 0.34 of the width 900.
    EXPECT_EQ(art.size(), QSize(306, 306)) << "the expanded artwork of a 900 x 600 window";
    EXPECT_EQ(art.x(), 68);
    const QRect text = v.trackText()->geometry();
    // QRect::bottom() is the last row inside the rectangle, so + 1 gives the edge and 14 is the
    // gap below it.
    EXPECT_EQ(text.y(), art.bottom() + 1 + 14);
    EXPECT_EQ(text.width(), 306);
    EXPECT_NEAR(v.controlsBlock()->geometry().y(), text.bottom() + 1 + 14, 1) << "controls under the text";
    EXPECT_TRUE(v.playbackBar()->showsTimes()) << "S = 306 shows the times";
    EXPECT_EQ(v.lyricsStack()->geometry().x(), 422);
    EXPECT_EQ(v.lyricsStack()->geometry().y(), 28);

    host.layout = PlayerLayoutMode::compact;
    // Without this the change would glide, and the geometry read next would not yet be the
    // collapsed one.
    accessibility.setReduceMotion(true);
    changed();
    EXPECT_EQ(v.composition(), Composition::collapsed);
    EXPECT_EQ(v.artwork()->geometry().size(), QSize(90, 90)) << "S = min(90, 90)";
    EXPECT_FALSE(v.playbackBar()->showsTimes());
    EXPECT_GE(v.controlsBlock()->geometry().y(), 600) << "parked below the bottom edge";

    // metrics() answers for a size the view does not have, and takes layout and controls
    // visibility from the host at the time of the call, so no changed() is needed between these
    // lines.
    const auto sides = [&](QSizeF size) { return v.metrics(size); };
    host.layout = PlayerLayoutMode::full;
    // 0.34 of 2400 would be 816, so the cap of 760 decides.
    EXPECT_DOUBLE_EQ(sides({2400, 1300}).side, 760);
    host.controlsVisible = false;
    EXPECT_DOUBLE_EQ(sides({2400, 1300}).side, 760) << "the cap holds with the controls hidden";
    EXPECT_DOUBLE_EQ(sides({1000, 780}).side, 340) << "0.34 W";
    host.controlsVisible = true;
    host.layout = PlayerLayoutMode::compact;
    EXPECT_DOUBLE_EQ(sides({800, 600}).side, 80);
    // A tenth of the width, as for 800 above, would be 30 here; the side is held at 52 instead.
    EXPECT_DOUBLE_EQ(sides({300, 600}).side, 52);
    EXPECT_DOUBLE_EQ(sides({1400, 1000}).titleSize, 36);
    EXPECT_DOUBLE_EQ(sides({1400, 1000}).artistSize, 24);
    EXPECT_DOUBLE_EQ(sides({300, 600}).titleSize, 15);
    EXPECT_DOUBLE_EQ(sides({300, 600}).artistSize, 13);
    EXPECT_DOUBLE_EQ(sides({500, 600}).stripHeight, 88);
    EXPECT_DOUBLE_EQ(sides({2000, 600}).stripHeight, 140);
}

TEST_F(CinemaViewTest, TheHoverStripFadesTheTransportIn)
{
    auto& v = make({500, 600});
    ASSERT_EQ(v.composition(), Composition::collapsed);
    EXPECT_FALSE(v.hoveringBottom());
    EXPECT_FALSE(v.stripTransport()->isVisibleTo(&v)) << "hidden while the pointer is elsewhere";

    hoverStrip(true);
    EXPECT_TRUE(v.hoveringBottom());
    // One step to somewhere inside the fade. The wide bounds leave the easing curve open and rule
    // out a jump to either end.
    frames.advance(0.11);
    EXPECT_GT(v.transportOpacity(), 0.2);
    EXPECT_LT(v.transportOpacity(), 0.8);
    EXPECT_TRUE(v.stripTransport()->isVisibleTo(&v));
    run(0.2);
    EXPECT_DOUBLE_EQ(v.transportOpacity(), 1);
    EXPECT_FALSE(v.stripTransport()->testAttribute(Qt::WA_TransparentForMouseEvents)) << "hit-testable while hovered";
    EXPECT_EQ(v.stripTransport()->geometry().x(), 50) << "inset C = 0.1 W";
    EXPECT_EQ(v.stripTransport()->geometry().bottom() + 1, v.strip()->height() - 18);

    hoverStrip(false);
    // Clicks pass through as soon as the hover ends, although the fade-out has yet to run.
    EXPECT_TRUE(v.stripTransport()->testAttribute(Qt::WA_TransparentForMouseEvents));
    run(0.3);
    EXPECT_DOUBLE_EQ(v.transportOpacity(), 0);
    EXPECT_FALSE(v.stripTransport()->isVisibleTo(&v));
}

TEST_F(CinemaViewTest, TheFullCoverShowsTheBlurredBandWhileHovered)
{
    host.image = QImage(64, 64, QImage::Format_RGB32);
    host.image->fill(QColor(200, 40, 40));
    auto& v = make({280, 280});
    ASSERT_EQ(v.composition(), Composition::fullArtwork);
    EXPECT_TRUE(v.band()->isVisibleTo(&v));
    EXPECT_DOUBLE_EQ(v.bandOpacity(), 0);
    hoverStrip(true);
    run(0.3);
    EXPECT_DOUBLE_EQ(v.bandOpacity(), 1);
    EXPECT_EQ(v.stripTransport()->geometry().x(), 12);
    EXPECT_EQ(v.stripTransport()->geometry().width(), 280 - 24);

    const QImage shot = test::renderView(v);
    test::saveViewShot(shot, QStringLiteral("cinema-full-artwork-hovered"));
    // The band is clear in the upper part and dense at the bottom.
    EXPECT_EQ(shot.pixelColor(140, 30), QColor(200, 40, 40));

    host.controlsVisible = false;
    changed();
    EXPECT_FALSE(v.band()->isVisibleTo(&v));
    EXPECT_FALSE(v.strip()->isVisibleTo(&v)) << "controls hidden: only the cover";
}

TEST_F(CinemaViewTest, ABackgroundClickCyclesTheLayout)
{
    auto& v = make({900, 600});
    ASSERT_EQ(v.composition(), Composition::immersive);
    click(QPoint(20, 300)); // the margin left of the artwork
    // The host counts the request; the view takes up the new layout when changed() tells it.
    EXPECT_EQ(host.layoutCycles, 1);
    changed();
    // The reflow has to finish first, or the next click might miss the small artwork at its final
    // place.
    run(0.3);
    EXPECT_EQ(v.composition(), Composition::collapsed);
    click(QPoint(90, 60)); // the artwork is a button of its own
    EXPECT_EQ(host.layoutCycles, 1);
}

TEST_F(CinemaViewTest, TheReflowGlidesUnlessMotionIsReduced)
{
    host.layout = PlayerLayoutMode::compact;
    auto& v = make({900, 600});
    ASSERT_EQ(v.composition(), Composition::collapsed);
    EXPECT_DOUBLE_EQ(v.expansion(), 0);
    host.layout = PlayerLayoutMode::full;
    changed();
    frames.advance(0.12);
    EXPECT_GT(v.expansion(), 0.2);
    EXPECT_LT(v.expansion(), 0.8);
    // The width has to lie between the collapsed 90 and the expanded 306, which shows that the
    // geometry follows the expansion instead of switching at the end.
    const int midway = v.artwork()->width();
    EXPECT_GT(midway, 90);
    EXPECT_LT(midway, 306);
    run(0.2);
    EXPECT_DOUBLE_EQ(v.expansion(), 1);
    EXPECT_EQ(v.artwork()->width(), 306);

    // Reduce Motion: the change lands at once, and so does the hover.
    accessibility.setReduceMotion(true);
    host.layout = PlayerLayoutMode::compact;
    changed();
    // No frame is advanced from here on, so each value must already be final when the call
    // returns.
    EXPECT_DOUBLE_EQ(v.expansion(), 0);
    hoverStrip(true);
    EXPECT_DOUBLE_EQ(v.transportOpacity(), 1);
    host.lyricsShown = false;
    changed();
    EXPECT_DOUBLE_EQ(v.contentOpacity(), 1) << "the lyrics toggle does not fade";
    EXPECT_EQ(v.composition(), Composition::artworkOnly);
}

TEST_F(CinemaViewTest, AReappearingStripAsksWhereThePointerIs)
{
    auto& v = make({500, 600});
    hoverStrip(true);
    run(0.3);
    ASSERT_DOUBLE_EQ(v.transportOpacity(), 1);
    // Widened into the immersive composition the strip goes, and the pointer
    // leaves meanwhile without the strip hearing of it.
    v.resize(900, 600);
    EXPECT_FALSE(v.strip()->isVisibleTo(&v));
    // The strip got no Leave event, so the last it heard is that it is hovered; the position set
    // here is what corrects that when the strip comes back.
    pointer = v.mapToGlobal(QPoint(450, 100));
    v.resize(500, 600);
    ASSERT_TRUE(v.strip()->isVisibleTo(&v));
    EXPECT_FALSE(v.hoveringBottom()) << "no stale hover";
    EXPECT_FALSE(v.stripTransport()->isVisibleTo(&v));

    // And the other way: the pointer over the strip when it reappears.
    v.resize(900, 600);
    // 20 pixels above the bottom edge of the 600 high window, where the strip reappears without an
    // Enter event.
    pointer = v.mapToGlobal(QPoint(250, 580));
    v.resize(500, 600);
    EXPECT_TRUE(v.hoveringBottom());
    EXPECT_TRUE(v.stripTransport()->isVisibleTo(&v));

    // The strip never heard the pointer enter, so the pointer leaving the
    // window reaches only the view: that too ends the hover.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&v, &leave);
    EXPECT_FALSE(v.hoveringBottom()) << "no hover left behind once the pointer is outside";
}

TEST_F(CinemaViewTest, ImmersiveAndCollapsedRender)
{
    host.image = QImage(64, 64, QImage::Format_RGB32);
    host.image->fill(QColor(30, 120, 200));
    auto& v = make({900, 600});
    test::saveViewShot(test::renderView(v), QStringLiteral("cinema-immersive"));
    host.layout = PlayerLayoutMode::compact;
    accessibility.setReduceMotion(true);
    changed();
    const QImage collapsed = test::renderView(v);
    test::saveViewShot(collapsed, QStringLiteral("cinema-collapsed"));
    const QRect art = v.artwork()->geometry();
    // A cover of one flat colour keeps its value however it is scaled, so the centre pixel can be
    // compared exactly.
    EXPECT_EQ(collapsed.pixelColor(art.center()), QColor(30, 120, 200)) << "the small cover is drawn";
}

// The background, the bar, the track text and the buttons are laid straight
// into the window's pixels where its backing store takes them: the picture
// is the painter's own, pixel for pixel, in every composition.
TEST_F(CinemaViewTest, StraightIntoThePixelsItLooksAsPainted)
{
    host.image = QImage(64, 64, QImage::Format_RGB32);
    host.image->fill(QColor(30, 120, 200));
    background.song = true;
    background.image = host.image;
    auto& v = make({900, 600});
    accessibility.setReduceMotion(true);
    const auto renderInto = [&](QImage::Format format) {
        // Both targets start opaque black, so they share one base, and both come back in the same
        // format, so the difference measures the drawing and not the storage.
        QImage image(v.size(), format);
        image.fill(Qt::black);
        v.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    for (const PlayerLayoutMode mode : {PlayerLayoutMode::full, PlayerLayoutMode::compact}) {
        host.layout = mode;
        changed();
        // A non-premultiplied target goes through the painter everywhere.
        const QImage direct = renderInto(QImage::Format_ARGB32_Premultiplied);
        const QImage painted = renderInto(QImage::Format_ARGB32);
        EXPECT_EQ(test::largestDifference(direct, painted), 0) << (mode == PlayerLayoutMode::full ? "full" : "compact");
    }
}
