/*
 * Checks the seek bar: its fill, time labels, knob, dragging, refresh and accessible slider. The
 * host is given the same manual clock that drives the bar, so advancing it both moves a playing
 * song on and runs the bar's frames. A test puts a song in the host, builds a bar with makeBar(),
 * which mouse() relies on, and reads back getters, rendered pixels and host.seeks. The seeks are
 * fractions of the song, with 0 for the start and 1 for the end, not seconds.
 */
#include "cinema/PlaybackBar.h"

#include "support/FakeCinemaHost.h"
#include "support/FixedAccessibility.h"
#include "support/ManualFrameClock.h"
#include "support/ViewShots.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMouseEvent>
#include <QSet>

#include <gtest/gtest.h>

using namespace vt;

namespace {

class PlaybackBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::useTestFont();
        host.frameClock = &clock;
    }

    PlaybackBar& makeBar(bool showsTimes = true, int width = 400)
    {
        // Calling this again replaces the bar. The old one is deleted once the new one is built,
        // so no pointer to it may be kept.
        bar = std::make_unique<PlaybackBar>(host, showsTimes, &clock, &accessibility);
        bar->resize(width, PlaybackBar::barHeight);
        bar->show();
        return *bar;
    }

    void mouse(QEvent::Type type, double x)
    {
        const QPointF local(x, PlaybackBar::barHeight / 2.0);
        // A release no longer counts its button among those held, and a move has no button of its
        // own. A move reports the left button as held even when no press came first, so in the
        // hover tests it is the lack of a press that tells it from a drag.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, bar->mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar.get(), &event);
    }

    // Lets the fill settle on its target.
    void settle() { clock.advance(0.5); }

    test::FakeCinemaHost host;
    test::ManualFrameClock clock;
    test::FixedAccessibility accessibility;
    // Declared last so that it is destroyed first, while the host, clock and accessibility
    // settings it was given still exist.
    std::unique_ptr<PlaybackBar> bar;
};

int alphaAt(const QImage& image, double x, double y)
{
    return qAlpha(image.pixel(int(x), int(y)));
}

} // namespace

TEST_F(PlaybackBarTest, QuarterOfASongFillsAQuarterOfTheTrack)
{
    host.play(200, 50, false);
    makeBar();
    // With 50 of 200 seconds played, 150 are left, which reads as 2:30 after a U+2212 minus sign.
    EXPECT_EQ(bar->elapsedText(), QStringLiteral("0:50"));
    EXPECT_EQ(bar->remainingText(), QStringLiteral("\u22122:30"));
    EXPECT_DOUBLE_EQ(bar->displayedFraction(), 0.25);

    // Rendered over nothing: the fill is opaque white up to a quarter of the
    // track, the rest the faint track.
    QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    test::saveViewShot(test::renderView(*bar), QStringLiteral("playback-bar-quarter"));
    const QRectF track = bar->trackRect();
    EXPECT_GT(track.left(), 14);
    EXPECT_LT(track.right(), 400 - 14);
    const double mid = PlaybackBar::barHeight / 2.0;
    // The points at 0.22 and 0.28 lie on either side of the fill's end at 0.25. An alpha of 71 is
    // about 0.28 of 255, the track with no fill over it.
    EXPECT_EQ(alphaAt(image, track.left() + 0.22 * track.width(), mid), 255);
    EXPECT_NEAR(alphaAt(image, track.left() + 0.28 * track.width(), mid), 71, 2);
    EXPECT_NEAR(alphaAt(image, track.left() + 0.9 * track.width(), mid), 71, 2);
    // Nothing above or below the 12-point capsule; the knob is hidden.
    EXPECT_EQ(alphaAt(image, track.left() + 0.5 * track.width(), 5), 0);
    EXPECT_EQ(alphaAt(image, track.left() + 0.5 * track.width(), 23), 0);
    // The knob is 12 points wide and centred on the fill's end, so if it showed it would cover
    // this point, 4 past that end.
    EXPECT_NEAR(alphaAt(image, track.left() + 0.25 * track.width() + 4, mid), 71, 2);
}

TEST_F(PlaybackBarTest, FillAndLabelsAtTheEdges)
{
    struct Case {
        std::optional<double> duration; // no song without one
        double position;
        double fill;
        const char* elapsed;
        const char* remaining;
        const char* help;
    };
    const char* seekHelp = "Click or drag to seek";
    const char* noHelp = "Playback position unavailable";
    // The fill and the elapsed time are clamped to the song, but the remaining time is held only
    // at zero: at -4 of 200 seconds 204 are left, or 3:24. With a duration of zero or less there
    // is no end to clamp to, so a position of 30 still reads 0:30 while the fill is 0.
    for (const Case& c :
         {Case{200, 250, 1, "3:20", "\u22120:00", seekHelp}, Case{200, -4, 0, "0:00", "\u22123:24", seekHelp},
          Case{0, 30, 0, "0:30", "\u22120:00", noHelp}, Case{-5, 30, 0, "0:30", "\u22120:00", noHelp},
          Case{std::nullopt, 0, 0, "0:00", "\u22120:00", noHelp}}) {
        SCOPED_TRACE(c.position);
        if (c.duration) {
            host.play(*c.duration, c.position, false);
            host.song->duration = *c.duration;
        } else {
            host.song.reset();
        }
        makeBar();
        EXPECT_DOUBLE_EQ(bar->displayedFraction(), c.fill);
        EXPECT_EQ(bar->elapsedText(), QString::fromUtf8(c.elapsed));
        EXPECT_EQ(bar->remainingText(), QString::fromUtf8(c.remaining));
        EXPECT_EQ(bar->helpText(), QString::fromUtf8(c.help));
        EXPECT_EQ(bar->toolTip(), QString::fromUtf8(c.help));
    }
    EXPECT_DOUBLE_EQ(PlaybackBar::fillFraction(std::nan(""), 200, true), 0);
    EXPECT_EQ(PlaybackBar::remainingText(std::nan(""), 200), QStringLiteral("\u22120:00"));
}

TEST_F(PlaybackBarTest, KnobFollowsTheFillInsideTheTrack)
{
    struct Case {
        double fraction, width, offset;
    };
    // The offset is the fill's end less half the 12-point knob, kept between 0 and width - 12:
    // 0.25 * 200 - 6 = 44, and a fraction of 1 gives 188, not 194. At 0.02 the result of -2
    // becomes 0. Tracks of 10 or 11 points are narrower than the knob, so the upper limit is
    // negative and 0 has to win.
    for (const Case c : {Case{0.25, 200, 44}, Case{0, 200, 0}, Case{1, 200, 188}, Case{0.02, 200, 0}, Case{0.5, 10, 0},
                         Case{1, 11, 0}}) {
        EXPECT_DOUBLE_EQ(PlaybackBar::knobOffset(c.fraction, c.width), c.offset) << c.fraction << " " << c.width;
    }
}

TEST_F(PlaybackBarTest, DragPastTheLeftEndScrubsToZeroAndSeeksOnce)
{
    host.play(200, 100, true);
    makeBar();
    const QRectF track = bar->trackRect();
    mouse(QEvent::MouseButtonPress, track.center().x());
    EXPECT_NEAR(*bar->scrubFraction(), 0.5, 0.01);
    // The drag goes on outside the track, where the fraction stops at 0 and does not turn
    // negative.
    mouse(QEvent::MouseMove, track.left() - 40);
    EXPECT_EQ(bar->scrubFraction(), 0.0);
    EXPECT_EQ(bar->elapsedText(), QStringLiteral("0:00"));
    // Ticks while scrubbing show the pointer's place, not the playing one.
    clock.advance(0.2);
    EXPECT_EQ(bar->elapsedText(), QStringLiteral("0:00"));
    EXPECT_TRUE(host.seeks.isEmpty());
    mouse(QEvent::MouseButtonRelease, track.left() - 80);
    EXPECT_EQ(host.seeks, (QList<double>{0}));
    EXPECT_FALSE(bar->scrubFraction());

    // A plain click at the right end seeks to the end.
    mouse(QEvent::MouseButtonPress, track.right());
    mouse(QEvent::MouseButtonRelease, track.right());
    EXPECT_EQ(host.seeks, (QList<double>{0, 1}));
}

TEST_F(PlaybackBarTest, WithoutADurationClicksDoNothing)
{
    host.play(0, 10, true);
    makeBar();
    const QRectF track = bar->trackRect();
    mouse(QEvent::MouseButtonPress, track.center().x());
    EXPECT_FALSE(bar->scrubFraction());
    mouse(QEvent::MouseButtonRelease, track.center().x());
    EXPECT_TRUE(host.seeks.isEmpty());
    bar->accessibilityIncrement();
    EXPECT_TRUE(host.seeks.isEmpty());
}

TEST_F(PlaybackBarTest, KnobShowsWhileHoveringOrDragging)
{
    // The song is paused, so the clock runs for the knob's fade alone and has to stop when that is
    // over.
    host.play(200, 100, false);
    makeBar();
    const QRectF track = bar->trackRect();
    // Just right of the fill's end: the track's faint white, or the knob.
    const QPointF knob(track.left() + PlaybackBar::knobOffset(0.5, track.width()) + 10, 14);
    // Ten points from the knob's left edge is 4 past the fill's end, so the pixel shows the knob
    // or the bare track, not the fill. Each call renders afresh and so sees the current state of
    // the fade.
    const auto knobAlpha = [&] {
        QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return alphaAt(image, knob.x(), knob.y());
    };
    EXPECT_NEAR(knobAlpha(), 71, 2);
    mouse(QEvent::MouseMove, track.left() + 10);
    EXPECT_TRUE(bar->isHovering());
    clock.advance(0.05);
    const int fading = knobAlpha();
    EXPECT_GT(fading, 80);
    EXPECT_LT(fading, 250);
    clock.advance(0.2);
    EXPECT_EQ(knobAlpha(), 255);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar.get(), &leave);
    clock.advance(0.3);
    EXPECT_NEAR(knobAlpha(), 71, 2);
    EXPECT_FALSE(clock.isTicking());

    // Under Reduce Motion the knob appears at once.
    accessibility.setReduceMotion(true);
    mouse(QEvent::MouseMove, track.left() + 10);
    EXPECT_EQ(knobAlpha(), 255);
}

TEST_F(PlaybackBarTest, RefreshRunsOnlyWhilePlayingAndVisible)
{
    host.play(200, 50, true);
    makeBar();
    EXPECT_TRUE(bar->isRefreshing());
    // Ten reads a second at most, over sixty frames.
    QSet<double> reads;
    // The set keeps each position once, so its size is the number of different positions read.
    // Sixty frames make one second and about ten reads; where the frames fall against the reads
    // can shift that by one.
    for (int i = 0; i < 60; ++i) {
        clock.advance(1.0 / 60);
        reads.insert(bar->displayedPosition());
    }
    EXPECT_GE(reads.size(), 9);
    EXPECT_LE(reads.size(), 11);
    EXPECT_EQ(clock.frameCount(), 60);
    // The song is at about 51 seconds, but the last read came just short of that. Another 0.1
    // seconds bring the read that turns the label.
    EXPECT_EQ(bar->elapsedText(), QStringLiteral("0:50"));
    clock.advance(0.1);
    EXPECT_EQ(bar->elapsedText(), QStringLiteral("0:51"));

    host.song->isPlaying = false;
    host.notify();
    EXPECT_FALSE(bar->isRefreshing());
    // Playing again, so being out of sight is the only reason left for the refresh to stop.
    host.song->isPlaying = true;
    host.visible = false;
    host.notify();
    EXPECT_FALSE(bar->isRefreshing());
    host.visible = true;
    host.notify();
    EXPECT_TRUE(bar->isRefreshing());
    // No notify() follows, so hiding the widget has to stop the refresh and the clock by itself.
    bar->hide();
    EXPECT_FALSE(bar->isRefreshing());
    EXPECT_FALSE(clock.isTicking());
}

TEST_F(PlaybackBarTest, FillGlidesBetweenReadsUnlessMotionIsReduced)
{
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        accessibility.setReduceMotion(reduce);
        host.play(10, 5, true);
        // Without times the track spans the full 200 points. The bar has to take its first read
        // before sampledAt is moved back, or it would start at 0.59 and have almost nothing to
        // glide over.
        makeBar(false, 200);
        host.sampledAt -= 0.9; // the song moves a second by the next read: fill 0.5 -> 0.6
        clock.advance(0.1);
        ASSERT_NEAR(bar->displayedFraction(), 0.6, 1e-9);
        QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Just past 0.5 of the track: already white when the fill jumps,
        // still the track's colour at the start of a glide.
        const int probe = alphaAt(image, 0.55 * 200, 14);
        // The probe is at x = 110. A jump fills the track up to 120 and covers it, while a glide
        // that has just begun is still near 100 and leaves the bare track there.
        if (reduce) {
            EXPECT_EQ(probe, 255);
        } else {
            EXPECT_LT(probe, 100);
        }
    }
}

TEST_F(PlaybackBarTest, RepaintsOnlyWhenTheFillMovesAVisibleStep)
{
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    };
    // Over one second of frames on a 200-point track: a ten-second song moves
    // the fill 20 points, an hour-long one a twentieth of a point.
    for (const auto& [duration, fewest, most] : {std::tuple{10.0, 50, 61}, std::tuple{3600.0, 0, 2}}) {
        SCOPED_TRACE(duration);
        host.play(duration, 1, true);
        makeBar(false, 200);
        // Delivers the paints that showing the bar has queued, so that they are not counted.
        QCoreApplication::processEvents();
        Counter counter;
        bar->installEventFilter(&counter);
        for (int i = 0; i < 60; ++i) {
            // Qt merges paint requests that wait together, so events run after each frame to keep
            // the paints of different frames apart.
            clock.advance(1.0 / 60);
            QCoreApplication::processEvents();
        }
        EXPECT_GE(counter.paints, fewest);
        EXPECT_LE(counter.paints, most);
        // A hover still repaints at once.
        counter.paints = 0;
        mouse(QEvent::MouseMove, 100);
        clock.advance(1.0 / 60);
        QCoreApplication::processEvents();
        EXPECT_GE(counter.paints, 1);
    }
}

TEST_F(PlaybackBarTest, IsAnAdjustableSliderForAssistiveTechnologies)
{
    host.play(180, 60, false);
    makeBar();
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(bar.get());
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::Slider);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Playback position"));
    EXPECT_EQ(a11y->text(QAccessible::Value), QStringLiteral("1:00"));
    EXPECT_EQ(a11y->text(QAccessible::Help), QStringLiteral("Click or drag to seek"));
    QAccessibleActionInterface* actions = a11y->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));
    actions->doAction(QAccessibleActionInterface::increaseAction());
    ASSERT_EQ(host.seeks.size(), 1);
    // One step is 5 seconds: 60 + 5 = 65, sent as the fraction 65 / 180.
    EXPECT_DOUBLE_EQ(host.seeks[0] * 180, 65);

    // Near the end the step passes the end; the model clamps it.
    host.play(180, 178, false);
    host.notify();
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(host.seeks[1] * 180, 183);
    host.play(180, 3, false);
    host.notify();
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    // 3 - 5 = -2, so the bar sends a fraction below 0 as it is, just as it sent one above 1
    // before.
    EXPECT_DOUBLE_EQ(host.seeks[2] * 180, -2);

    host.song.reset();
    host.notify();
    EXPECT_EQ(a11y->text(QAccessible::Help), QStringLiteral("Playback position unavailable"));
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(host.seeks.size(), 3);
}
