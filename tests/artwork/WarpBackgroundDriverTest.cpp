/*
 * Drives WarpBackgroundDriver with a hand-moved clock and a page that records the text of each
 * call, so the tests can read exactly what was sent and when. Settings go in through update, the
 * window's state through setSurface, and the clock's ticks become frame requests. Calls are held
 * back until the page reports its load; after that a cover or state goes out only when it changes,
 * and a frame only when the previous one is complete. Stopping the driver ends all of this for
 * good.
 */
#include "artwork/WarpBackgroundDriver.h"

#include "support/ManualFrameClock.h"
#include "support/RecordingWarpPage.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace vt;
using vt::test::ManualFrameClock;
using vt::test::RecordingWarpPage;

namespace {

// Only the head of the artwork call is matched, since the encoded cover follows it.
const QString artworkHead = QStringLiteral("window.setArtwork('data:image/png;base64,");
const QString frame = QStringLiteral("window.renderBackgroundFrame()");

QImage cover(QColor colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The surface of a visible window on a screen of the given rate.
WarpBackgroundDriver::Surface shown(double rate = 60)
{
    return {.hasWindow = true, .visible = true, .screenRate = rate};
}

// The driver is built from the page and the clock, so it is declared after them: members are
// constructed in this order and destroyed in reverse.
struct Rig {
    ManualFrameClock clock;
    RecordingWarpPage page;
    WarpBackgroundDriver driver{page, clock};

    // A loaded page in a shown window, playing one cover.
    void start(const QImage& image = cover(Qt::red), double saturation = 4)
    {
        // Surface and settings are given before the load, so finishLoading is what releases the
        // first cover and state, and the page ends up with exactly those two texts.
        driver.setSurface(shown());
        driver.update(image, saturation, true, BackgroundFrameRate::fps60);
        page.finishLoading();
    }
    int frames() const { return page.count(frame); }
};

} // namespace

TEST(WarpBackgroundDriverTest, SendsNothingBeforeTheLoadThenTheCoverAndTheState)
{
    Rig rig;
    rig.driver.setSurface(shown());
    rig.driver.update(cover(Qt::red), 4, true, BackgroundFrameRate::fps60);
    EXPECT_TRUE(rig.page.texts.isEmpty());
    rig.page.finishLoading();
    // The cover comes first and the state second; tests that read the last text after start rely
    // on this order.
    ASSERT_EQ(rig.page.texts.size(), 2);
    EXPECT_TRUE(rig.page.texts[0].startsWith(artworkHead));
    EXPECT_TRUE(rig.page.texts[0].endsWith(QStringLiteral("')")));
    EXPECT_EQ(rig.page.texts[1], QStringLiteral("window.setState(1.5, true)"));
    EXPECT_EQ(rig.page.covers.at(0).pixel(0, 0), QColor(Qt::red).rgb());
}

TEST(WarpBackgroundDriverTest, StateTextCarriesThePageSaturation)
{
    struct Case {
        double setting;
        QString text;
    };
    const double nan = std::nan("");
    // The page gets the setting, held to 1 to 8, times 0.375: 4 gives 1.5, 12 counts as 8 and
    // gives 3.0, 0.5 counts as 1 and gives 0.375. NaN is taken as 4. The 2.6 case shows that the
    // product is written with all its digits, not rounded.
    for (const Case& c :
         {Case{4, QStringLiteral("1.5")}, Case{8, QStringLiteral("3.0")}, Case{12, QStringLiteral("3.0")},
          Case{1, QStringLiteral("0.375")}, Case{0.5, QStringLiteral("0.375")}, Case{nan, QStringLiteral("1.5")},
          Case{2.6, QStringLiteral("0.9750000000000001")}}) {
        Rig rig;
        rig.start(cover(Qt::red), c.setting);
        EXPECT_EQ(rig.page.texts.last(), QStringLiteral("window.setState(%1, true)").arg(c.text)) << c.setting;
    }
}

TEST(WarpBackgroundDriverTest, SendsTheStateAndTheCoverOnlyWhenTheyChange)
{
    Rig rig;
    const QImage first = cover(Qt::red);
    rig.start(first);
    const int before = int(rig.page.texts.size());

    // The same image object, also as a shared copy, and the same state: nothing.
    const QImage copy = first;
    rig.driver.update(copy, 4, true, BackgroundFrameRate::fps60);
    // The new frame rate concerns only the frame link, so the page is told nothing.
    rig.driver.update(first, 4.0, true, BackgroundFrameRate::fps120);
    EXPECT_EQ(rig.page.texts.size(), before);

    // A new image with the same pixels is a new cover.
    rig.driver.update(cover(Qt::red), 4, true, BackgroundFrameRate::fps60);
    ASSERT_EQ(rig.page.texts.size(), before + 1);
    EXPECT_TRUE(rig.page.texts.last().startsWith(artworkHead));

    // No cover sends nothing; the page keeps the last.
    rig.driver.update(std::nullopt, 4, true, BackgroundFrameRate::fps60);
    EXPECT_EQ(rig.page.texts.size(), before + 1);

    // A missing cover does not hold back a change of state.
    rig.driver.update(std::nullopt, 8, true, BackgroundFrameRate::fps60);
    EXPECT_EQ(rig.page.texts.last(), QStringLiteral("window.setState(3.0, true)"));
    rig.driver.update(std::nullopt, 8, false, BackgroundFrameRate::fps60);
    EXPECT_EQ(rig.page.texts.last(), QStringLiteral("window.setState(3.0, false)"));
    // Three texts since the start: the second cover and the two states.
    EXPECT_EQ(rig.page.texts.size(), before + 3);
}

TEST(WarpBackgroundDriverTest, OneFrameInFlightAndLaterTicksDropped)
{
    Rig rig;
    rig.start();
    EXPECT_FALSE(rig.driver.linkPaused());
    rig.clock.advance(1.0 / 60);
    EXPECT_EQ(rig.frames(), 1);
    EXPECT_TRUE(rig.driver.frameInFlight());
    // Two ticks while the page is slow: dropped, not queued.
    rig.clock.advance(1.0 / 60);
    rig.clock.advance(1.0 / 60);
    EXPECT_EQ(rig.frames(), 1);
    // Completion only frees the slot; the next request waits for the next tick, as the unchanged
    // count shows.
    rig.page.completeNext();
    EXPECT_FALSE(rig.driver.frameInFlight());
    EXPECT_EQ(rig.frames(), 1);
    rig.clock.advance(1.0 / 60);
    EXPECT_EQ(rig.frames(), 2);
}

TEST(WarpBackgroundDriverTest, PausedOrHiddenSendsAStillStateAndNoFrames)
{
    Rig rig;
    rig.start();
    // Each call to cover makes a new image, so a cover goes out here as well, and the state is
    // still the last text.
    rig.driver.update(cover(Qt::blue), 4, false, BackgroundFrameRate::fps60);
    EXPECT_EQ(rig.page.texts.last(), QStringLiteral("window.setState(1.5, false)"));
    EXPECT_TRUE(rig.driver.linkPaused());
    rig.clock.advance(1);
    EXPECT_EQ(rig.frames(), 0);

    rig.driver.update(cover(Qt::blue), 4, true, BackgroundFrameRate::fps60);
    EXPECT_EQ(rig.page.texts.last(), QStringLiteral("window.setState(1.5, true)"));
    // Hiding the window stops the page just as pausing does, though playing is still true in the
    // driver's settings.
    rig.driver.setSurface({.hasWindow = true, .visible = false, .screenRate = 60});
    EXPECT_EQ(rig.page.texts.last(), QStringLiteral("window.setState(1.5, false)"));
    rig.clock.advance(1);
    EXPECT_EQ(rig.frames(), 0);

    // Without a window there is no link at all.
    rig.driver.setSurface({});
    // Hidden and windowless differ: a hidden window sends a still state, while losing the window
    // removes the link itself, and showing it again makes a new one.
    EXPECT_FALSE(rig.driver.hasFrameLink());
    rig.driver.setSurface(shown());
    EXPECT_TRUE(rig.driver.hasFrameLink());
    rig.clock.advance(1.0 / 60);
    EXPECT_EQ(rig.frames(), 1);
}

TEST(WarpBackgroundDriverTest, RateFollowsTheSettingCappedByTheScreen)
{
    struct Case {
        BackgroundFrameRate choice;
        std::optional<double> screen;
        double rate;
    };
    // The result is the smaller of the setting and the screen's rate. An unknown screen rate, or
    // one as low as 0.5, counts as 60, and the monitor setting stops at 360 on a 500 Hz screen.
    for (const Case& c :
         {Case{BackgroundFrameRate::fps240, 120, 120}, Case{BackgroundFrameRate::fps30, 120, 30},
          Case{BackgroundFrameRate::monitor, 120, 120}, Case{BackgroundFrameRate::fps60, std::nullopt, 60},
          Case{BackgroundFrameRate::monitor, std::nullopt, 60}, Case{BackgroundFrameRate::monitor, 0.5, 60},
          Case{BackgroundFrameRate::monitor, 500, 360}, Case{BackgroundFrameRate::fps144, 144, 144},
          Case{BackgroundFrameRate::fps165, 144, 144}}) {
        EXPECT_EQ(WarpBackgroundDriver::frameRate(c.choice, c.screen), c.rate)
            << rawValue(c.choice).toStdString() << " " << c.screen.value_or(-1);
    }

    // The link takes the rate, and a move to another screen re-evaluates it.
    Rig rig;
    rig.start();
    rig.driver.update(cover(Qt::red), 4, true, BackgroundFrameRate::fps240);
    rig.driver.setSurface(shown(120));
    EXPECT_EQ(rig.driver.linkRate(), 120);
    rig.driver.setSurface(shown(75));
    // The setting is still 240, so the link follows the screen alone: 120 first, then 75.
    EXPECT_EQ(rig.driver.linkRate(), 75);
    rig.driver.update(cover(Qt::red), 4, true, BackgroundFrameRate::fps30);
    // Here the setting is the lower limit, 30 against the screen's 75.
    EXPECT_EQ(rig.driver.linkRate(), 30);

    // At 30 on a 60 Hz clock every other tick asks for a frame.
    rig.clock.setRefreshRate(60);
    int frames = 0;
    for (int i = 0; i < 60; ++i) {
        rig.clock.advance(1.0 / 60);
        if (rig.page.outstanding() > 0) {
            ++frames;
            // Each frame is completed at once; left in flight it would block the later requests
            // and the count would stop at one.
            rig.page.completeNext();
        }
    }
    // Sixty ticks make one second, so 30 frames are due; one either way depends on which tick
    // comes first.
    EXPECT_NEAR(frames, 30, 1);
}

TEST(WarpBackgroundDriverTest, StopDisposesAndSendsNothingAfter)
{
    Rig rig;
    rig.start();
    // Leaves a frame in flight, so that stop is tested with a completion still to come.
    rig.clock.advance(1.0 / 60);
    rig.driver.stop();
    EXPECT_EQ(rig.page.texts.last(), QStringLiteral("window.disposeBackground()"));
    const int count = int(rig.page.texts.size());
    // The late completion, new settings, a new surface, further ticks and a second stop must all
    // leave the count as it was.
    rig.page.completeNext();
    rig.driver.update(cover(Qt::green), 8, true, BackgroundFrameRate::fps60);
    rig.driver.setSurface(shown(120));
    rig.clock.advance(1.0 / 60);
    rig.clock.advance(1.0 / 60);
    rig.driver.stop();
    EXPECT_EQ(rig.page.texts.size(), count);
    // With the link gone nothing keeps the clock running.
    EXPECT_FALSE(rig.clock.isTicking());
}
