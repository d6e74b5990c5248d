/*
 * Drives one synced lyric line against a fake host and a hand-moved clock, and checks when it
 * wants frames, what it paints and when it renders again. Each test changes the host, calls update
 * so the line takes in the new state, then looks at needsFrames, the stored inputs or a painted
 * image. Painting takes its time from the clock, so a test can move the sweep on without another
 * update. The host is built on that same clock, which keeps position and paint time in step.
 */
#include "lyricview/PlaybackSyncedLine.h"

#include "LyricFixtures.h"
#include "support/FakeLyricViewHost.h"
#include "support/ManualFrameClock.h"

#include <gtest/gtest.h>

using namespace vt;
using namespace vt::test;

namespace {

// The line as the lyric column drives it: brought up to the host on each of
// the host's changes, painted at the frame clock's time.
struct Fixture {
    ManualFrameClock clock;
    FakeLyricViewHost host{clock};
    PlaybackSyncedLine line{host};
    LyricLine lyric = helloLine();

    // Returns the line's own answer, which is true when the call changed something it has to
    // render and false when the inputs came out the same.
    bool update(bool sung, bool reduceMotion = false)
    {
        return line.update(lyric, 40, sung, 1, reduceMotion, clock.now());
    }

    // The image starts fully transparent, so any alpha found in it was painted by the line.
    QImage grab()
    {
        QImage image(500, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        line.paint(painter, QRectF(0, 0, 500, 120), clock.now());
        return image;
    }
};

} // namespace

TEST(PlaybackSyncedLine, AsksForFramesOnlyWhileSungPlayingVisibleAndMoving)
{
    Fixture f;
    f.host.setStyle(LyricsAnimation::word);
    f.host.setPosition(10.5);
    f.host.setPlaying(true);
    // The host is already playing at 10.5 here, so being unsung is the one thing that holds the
    // frames back.
    f.update(false);
    EXPECT_FALSE(f.line.needsFrames()) << "not sung";
    f.update(true);
    EXPECT_TRUE(f.line.needsFrames()) << "sung and playing";

    f.host.setPlaying(false);
    f.update(true);
    EXPECT_FALSE(f.line.needsFrames()) << "paused";
    f.host.setPlaying(true);
    f.update(true);
    EXPECT_TRUE(f.line.needsFrames());

    // Hiding goes to the line directly and takes effect without an update, unlike the host's
    // changes above.
    f.line.setHidden(true, f.clock.now());
    EXPECT_FALSE(f.line.needsFrames()) << "hidden";
    f.line.setHidden(false, f.clock.now());
    EXPECT_TRUE(f.line.needsFrames());

    EXPECT_TRUE(f.update(true, true)) << "Reduce Motion is not compared but reaches the view at once";
    EXPECT_TRUE(f.line.view().reducedMotion());
    EXPECT_TRUE(f.line.needsFrames()) << "under Reduce Motion the fill still sweeps";
    f.update(true);

    f.host.setStyle(LyricsAnimation::line);
    f.update(true);
    EXPECT_FALSE(f.line.needsFrames()) << "the line style";
    f.host.setStyle(LyricsAnimation::balanced);
    f.update(true);
    EXPECT_TRUE(f.line.needsFrames());
    f.update(false);
    EXPECT_FALSE(f.line.needsFrames()) << "no longer sung";
}

TEST(PlaybackSyncedLine, TheSweepMovesWithTheClockAndAPausedLineStandsStill)
{
    Fixture f;
    f.host.setPosition(10.6);
    f.host.setPlaying(true);
    f.update(true);
    const QRectF world = f.line.view().textRects(500)[2];
    // The last 40% of the third word, which the sweep reaches late: still dim at 10.6, fully lit
    // by 11.2.
    const QRectF tail = world.adjusted(world.width() * 0.6, 0, 0, 0);
    EXPECT_LT(maxAlpha(f.grab(), tail), 130);
    // Between the host's changes only the clock moves on.
    for (int i = 0; i < 36; ++i) {
        f.clock.advance(1.0 / 60);
    }
    const QImage late = f.grab();
    EXPECT_GT(maxAlpha(late, tail), 240) << "0.6 s later the word is sung";
    keep(late, QStringLiteral("synced-line-late"));

    f.host.setPlaying(false);
    f.update(true);
    const QImage paused = f.grab();
    f.clock.advance(0.2);
    // The images are compared pixel by pixel, so even a slight drift of the sweep while paused
    // would fail.
    EXPECT_EQ(f.grab(), paused) << "two renders 200 ms apart";
}

TEST(PlaybackSyncedLine, ALineThatIsNotSungIsNotTouchedWhileOthersPlay)
{
    Fixture f;
    f.host.setPlaying(true);
    f.host.setPosition(20);
    EXPECT_TRUE(f.update(false));
    ASSERT_TRUE(f.line.inputs());
    EXPECT_DOUBLE_EQ(f.line.inputs()->position, 12.8) << "past its end: its end";
    EXPECT_FALSE(f.line.inputs()->playing);
    const int animations = f.line.view().animationCount();
    f.host.setPosition(25);
    // Positions 20 and 25 both lie past the end and both become 12.8, so the inputs are equal and
    // nothing is rendered again.
    EXPECT_FALSE(f.update(false));
    EXPECT_EQ(f.line.view().animationCount(), animations);
    f.host.setPosition(5);
    EXPECT_TRUE(f.update(false));
    EXPECT_DOUBLE_EQ(f.line.inputs()->position, 0) << "before its end: 0";
    // The same call as f.update(false), repeated with nothing changed; the next one differs in the
    // scale alone.
    EXPECT_FALSE(f.line.update(f.lyric, 40, false, 1, false, f.clock.now()));
    EXPECT_TRUE(f.line.update(f.lyric, 40, false, 2, false, f.clock.now())) << "a new scale renders again";
    EXPECT_EQ(f.line.view().scale(), 2);
}

TEST(PlaybackSyncedLine, ReportsItsSize)
{
    Fixture f;
    f.update(false);
    const QSizeF natural = f.line.sizeThatFits(std::nullopt);
    EXPECT_GT(natural.width(), 200);
    // 150 is less than the natural width, which was just found to exceed 200, so the text has to
    // wrap.
    EXPECT_GT(f.line.sizeThatFits(150).height(), natural.height()) << "narrow: more rows";
}
