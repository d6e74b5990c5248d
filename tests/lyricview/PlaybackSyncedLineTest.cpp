#include "lyricview/PlaybackSyncedLine.h"

#include "LyricFixtures.h"
#include "support/EventLoop.h"
#include "support/FakeLyricViewHost.h"
#include "support/FixedAccessibility.h"
#include "support/ManualFrameClock.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vt;
using namespace vt::test;

namespace {

struct Fixture {
    ManualFrameClock clock;
    FixedAccessibility accessibility;
    FakeLyricViewHost host{clock};
    QWidget window;
    PlaybackSyncedLine* line = new PlaybackSyncedLine(host, &window, &clock, &accessibility);
    LyricLine lyric = helloLine();

    Fixture()
    {
        window.resize(500, 120);
        line->setGeometry(0, 0, 500, 120);
        line->setFontSize(40);
        line->setLine(lyric);
        window.show();
        pumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 2000);
        settle();
    }

    // Lets the host's coalesced change arrive.
    void settle() { QCoreApplication::processEvents(); }

    QImage grab()
    {
        QImage image(line->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        line->render(&image);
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
    f.settle();
    EXPECT_FALSE(f.line->isTicking()) << "inactive";
    EXPECT_FALSE(f.clock.isTicking());

    f.line->setActive(true);
    EXPECT_TRUE(f.line->isTicking()) << "sung and playing";
    f.clock.advance(1.0 / 60);
    EXPECT_EQ(f.clock.frameCount(), 1);

    f.host.setPlaying(false);
    f.settle();
    EXPECT_FALSE(f.clock.isTicking()) << "paused";
    f.host.setPlaying(true);
    f.settle();
    EXPECT_TRUE(f.clock.isTicking());

    f.window.hide();
    EXPECT_FALSE(f.clock.isTicking()) << "hidden";
    f.window.show();
    ASSERT_TRUE(pumpUntil([&] { return f.clock.isTicking(); }, 2000));

    f.accessibility.setReduceMotion(true);
    EXPECT_TRUE(f.clock.isTicking()) << "under Reduce Motion the fill still sweeps";
    f.accessibility.setReduceMotion(false);
    EXPECT_TRUE(f.clock.isTicking());

    f.host.setStyle(LyricsAnimation::line);
    f.settle();
    EXPECT_FALSE(f.clock.isTicking()) << "the line style";
    f.host.setStyle(LyricsAnimation::balanced);
    f.settle();
    EXPECT_TRUE(f.clock.isTicking());

    const int frames = f.clock.frameCount();
    f.line->setActive(false);
    f.clock.advance(1.0 / 60);
    EXPECT_EQ(f.clock.frameCount(), frames) << "no frames once the line is no longer sung";
}

TEST(PlaybackSyncedLine, FramesMoveTheSweepAndAPausedLineStandsStill)
{
    Fixture f;
    f.host.setPosition(10.6);
    f.host.setPlaying(true);
    f.line->setActive(true);
    f.settle();
    const auto rects = f.line->view().textRects(f.line->width());
    const QRectF world = rects[2];
    const QImage early = f.grab();
    EXPECT_LT(maxAlpha(early, world.adjusted(world.width() * 0.6, 0, 0, 0)), 130);
    for (int i = 0; i < 36; ++i) {
        f.clock.advance(1.0 / 60);
    }
    const QImage late = f.grab();
    EXPECT_GT(maxAlpha(late, world.adjusted(world.width() * 0.6, 0, 0, 0)), 240) << "0.6 s later the word is sung";
    keep(late, QStringLiteral("widget-late"));

    f.host.setPlaying(false);
    f.settle();
    const QImage paused = f.grab();
    f.clock.advance(0.2);
    EXPECT_EQ(f.grab(), paused) << "two renders 200 ms apart";
}

TEST(PlaybackSyncedLine, AHiddenWindowFreezesTheClock)
{
    Fixture f;
    f.host.setPosition(10.2);
    f.host.setPlaying(true);
    f.line->setActive(true);
    f.settle();
    f.clock.advance(0.3);
    f.window.hide();
    const double frozen = f.line->view().clockTime(f.clock.now());
    EXPECT_NEAR(frozen, 10.5, 1e-9);
    f.clock.advance(2);
    EXPECT_DOUBLE_EQ(f.line->view().clockTime(f.clock.now()), frozen);
    EXPECT_TRUE(f.line->view().groups().empty()) << "a hidden line keeps no glyph images";
    f.window.show();
    ASSERT_TRUE(pumpUntil([&] { return f.line->view().isRunning(); }, 2000));
    EXPECT_FALSE(f.line->view().groups().empty());
    EXPECT_NEAR(f.line->view().clockTime(f.clock.now()), 12.5, 1e-9) << "the last sample plus the time since";
}

TEST(PlaybackSyncedLine, SeveralHostChangesInOneTurnAreReadOnce)
{
    Fixture f;
    const int rebuilds = f.line->view().rebuildCount();
    f.host.setStyle(LyricsAnimation::soft);
    f.host.setBackground({f.lyric.id});
    f.host.setOppositeAligned({f.lyric.id});
    EXPECT_EQ(f.line->view().rebuildCount(), rebuilds) << "nothing before the next turn";
    f.settle();
    EXPECT_EQ(f.line->view().rebuildCount(), rebuilds + 1) << "the style and the background: one rebuild";
    EXPECT_TRUE(f.line->view().isBackground());
    EXPECT_TRUE(f.line->view().rightAligned());
}

TEST(PlaybackSyncedLine, AnInactiveLineIsNotTouchedWhileOthersPlay)
{
    Fixture f;
    f.host.setPlaying(true);
    f.host.setPosition(20);
    f.settle();
    const auto inputs = f.line->inputs();
    EXPECT_DOUBLE_EQ(inputs.position, 12.8) << "past its end: its end";
    EXPECT_FALSE(inputs.playing);
    const int animations = f.line->view().animationCount();
    f.host.setPosition(25);
    f.settle();
    EXPECT_TRUE(f.line->inputs() == inputs);
    EXPECT_EQ(f.line->view().animationCount(), animations);
    f.host.setPosition(5);
    f.settle();
    EXPECT_DOUBLE_EQ(f.line->inputs().position, 0) << "before its end: 0";
}

TEST(PlaybackSyncedLine, ReportsItsSizeAndTakesNoMouseEvents)
{
    Fixture f;
    EXPECT_TRUE(f.line->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_GT(f.line->sizeHint().width(), 200);
    EXPECT_GT(f.line->heightForWidth(150), f.line->sizeHint().height()) << "narrow: more rows";
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(f.line);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    EXPECT_EQ(accessible->text(QAccessible::Name), f.lyric.text) << "labelled with the line's text";
}
