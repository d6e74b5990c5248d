/*
 * Moves an ambient gradient layer along with a hand-driven frame clock and checks when it asks for
 * frames, how its motion time adds up and when its picture changes. The tests build a Rig, which
 * joins the clock, a host widget and the layer and counts the changed signals, then pass settings
 * through play() or configure(). Time moves only through clock.advance(), so frames and fades can
 * be checked step by step. The host must be shown before frames can be expected.
 */
#include "artwork/AmbientGradientLayer.h"

#include "support/EventLoop.h"
#include "support/ManualFrameClock.h"

#include <QImage>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::ManualFrameClock;
using vt::test::pumpUntil;

namespace {

QImage cover(QColor colour)
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

ArtworkPalette colours()
{
    return {QColor(10, 10, 40), QColor(200, 40, 40), QColor(40, 200, 40)};
}

// Members are destroyed in reverse order, so the layer goes first, while the clock it refers to
// and the host it points at still exist.
struct Rig {
    ManualFrameClock clock{10};
    QWidget host;
    AmbientGradientLayer layer{&host, clock, 5000.0};
    int changes = 0;

    Rig()
    {
        host.resize(200, 120);
        QObject::connect(&layer, &AmbientGradientLayer::changed, [this] { ++changes; });
    }
    void show()
    {
        host.show();
        // The native window handle is null until the host is first shown, so it is tested before
        // isExposed().
        EXPECT_TRUE(pumpUntil([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
        // The condition never holds, so this just runs the event loop briefly for events that
        // follow the exposure; the result is ignored.
        pumpUntil([] { return false; }, 10);
    }
    void play(bool playing, bool reduceMotion = false, std::optional<QImage> artwork = std::nullopt)
    {
        layer.configure(artwork, 1, colours(), 1, playing, reduceMotion);
    }
};

} // namespace

TEST(AmbientGradientLayerTest, RunsOnlyWhilePlayingAndVisible)
{
    Rig rig;
    rig.play(true);
    EXPECT_FALSE(rig.layer.running()) << "a window never shown";
    rig.clock.advance(1);
    EXPECT_EQ(rig.clock.frameCount(), 0);
    EXPECT_EQ(rig.layer.motionTime(), 0);

    rig.show();
    EXPECT_TRUE(rig.layer.running());
    EXPECT_TRUE(rig.clock.isTicking());
    rig.clock.advance(0.5);
    EXPECT_DOUBLE_EQ(rig.layer.motionTime(), 0.5);

    rig.host.hide();
    EXPECT_FALSE(rig.layer.running());
    EXPECT_FALSE(rig.clock.isTicking());
    const int frames = rig.clock.frameCount();
    rig.clock.advance(3);
    EXPECT_EQ(rig.clock.frameCount(), frames);
    EXPECT_DOUBLE_EQ(rig.layer.motionTime(), 0.5);
}

TEST(AmbientGradientLayerTest, PausingKeepsThePhase)
{
    Rig rig;
    rig.show();
    rig.play(true);
    rig.clock.advance(2);
    rig.play(false);
    EXPECT_FALSE(rig.clock.isTicking());
    // These 7 seconds must not enter the motion time: 2 + 0.25 gives 2.25 below, where counting
    // the pause would give 9.25.
    rig.clock.advance(7);
    EXPECT_DOUBLE_EQ(rig.layer.motionTime(), 2);
    rig.play(true);
    rig.clock.advance(0.25);
    EXPECT_DOUBLE_EQ(rig.layer.motionTime(), 2.25);
}

TEST(AmbientGradientLayerTest, RefreshesAtNoMoreThanThirtyFramesASecond)
{
    Rig rig;
    rig.show();
    rig.play(true);
    // Showing and configuring may already have signalled a change, so only the difference counts.
    // The loop covers one second in 60 ticks, of which about every second one may refresh.
    const int before = rig.changes;
    for (int i = 0; i < 60; ++i) {
        rig.clock.advance(1.0 / 60);
    }
    EXPECT_NEAR(rig.changes - before, 30, 1);
}

TEST(AmbientGradientLayerTest, ARepaintBetweenItsFramesShowsTheLastFrame)
{
    // The window repaints over the layer at the screen's rate (the lyrics,
    // the playback bar); the fields move only on the layer's own frames.
    Rig rig;
    rig.show();
    rig.play(true);
    rig.clock.advance(1.0 / 60);
    const int changes = rig.changes;
    // copy() takes pixels of its own, so the picture stays as it was even if the layer draws its
    // next frame into the same memory.
    const QImage shown = rig.layer.frame(rig.host.size()).copy();
    rig.clock.advance(1.0 / 60);
    ASSERT_EQ(rig.changes, changes) << "no frame of the layer's own";
    EXPECT_EQ(rig.layer.frame(rig.host.size()), shown);
    rig.clock.advance(1.0 / 60);
    ASSERT_GT(rig.changes, changes);
    EXPECT_NE(rig.layer.frame(rig.host.size()), shown) << "its next frame moves on";
}

TEST(AmbientGradientLayerTest, ReduceMotionStandsStill)
{
    Rig rig;
    rig.show();
    rig.play(true, true);
    EXPECT_FALSE(rig.layer.playing());
    EXPECT_FALSE(rig.layer.running());
    EXPECT_FALSE(rig.clock.isTicking());
    EXPECT_TRUE(rig.layer.state().reducedMotion);
    // The first colours and every later change apply at once.
    rig.layer.configure(cover(Qt::red), 1, colours(), 1, true, true);
    EXPECT_EQ(rig.layer.state().fade, 1);
    const QImage a = rig.layer.frame(rig.host.size()).copy();
    rig.clock.advance(5);
    EXPECT_EQ(rig.layer.frame(rig.host.size()), a);
}

TEST(AmbientGradientLayerTest, TextureIsRebuiltOnlyForANewImageOrSaturation)
{
    Rig rig;
    const QImage first = cover(Qt::red);
    rig.layer.configure(first, 1, colours(), 1, false, false);
    EXPECT_EQ(rig.layer.textureBuilds(), 1);
    // A QImage copy shares its pixel data with the original and so counts as the same image. The
    // covers built below have equal pixels but new data, and each one costs a build: identity
    // decides, not content.
    const QImage shared = first;
    rig.layer.configure(shared, 1, colours(), 1, false, false);
    EXPECT_EQ(rig.layer.textureBuilds(), 1);
    rig.layer.configure(cover(Qt::red), 1, colours(), 1, false, false);
    EXPECT_EQ(rig.layer.textureBuilds(), 2);
    rig.layer.configure(cover(Qt::red), 1, colours(), 1, false, false);
    EXPECT_EQ(rig.layer.textureBuilds(), 3);
    rig.layer.configure(std::nullopt, 1, colours(), 1, false, false);
    rig.layer.configure(std::nullopt, 1, colours(), 1, false, false);
    EXPECT_EQ(rig.layer.textureBuilds(), 3);
    EXPECT_TRUE(rig.layer.state().look.cover.isNull()) << "no cover shows the fields";
}

TEST(AmbientGradientLayerTest, ChangesCrossFadeInRealTimeEvenWhilePaused)
{
    Rig rig;
    rig.show();
    rig.layer.configure(cover(QColor(200, 0, 0)), 1, colours(), 1, false, false);
    EXPECT_EQ(rig.layer.state().fade, 1) << "the first cover shows at once";
    EXPECT_FALSE(rig.clock.isTicking());

    rig.layer.configure(cover(QColor(0, 0, 200)), 1, colours(), 1, false, false);
    EXPECT_TRUE(rig.clock.isTicking()) << "a fade needs frames while the motion is paused";
    // Half of a 0.9 second fade: 0.45 / 0.9 = 0.5, which mixes red 200 and blue 200 to about 100
    // each. The further 0.5 seconds reach 0.95, past the end, and fade stays at 1.
    rig.clock.advance(0.45);
    EXPECT_NEAR(rig.layer.state().fade, 0.5, 1e-9);
    const QRgb middle = rig.layer.frame(rig.host.size()).pixel(25, 15);
    EXPECT_NEAR(qRed(middle), 100, 8);
    EXPECT_NEAR(qBlue(middle), 100, 8);
    rig.clock.advance(0.5);
    EXPECT_EQ(rig.layer.state().fade, 1);
    EXPECT_FALSE(rig.clock.isTicking());
    EXPECT_DOUBLE_EQ(rig.layer.motionTime(), 0) << "the motion stayed paused";
    EXPECT_NEAR(qBlue(rig.layer.frame(rig.host.size()).pixel(25, 15)), 196, 4);
}

TEST(AmbientGradientLayerTest, StopPutsEverythingStill)
{
    Rig rig;
    rig.show();
    rig.play(true);
    rig.clock.advance(3);
    // Unlike a pause, stop() sets the motion time back to 0 and is final: the play() after it no
    // longer starts the clock.
    rig.layer.stop();
    EXPECT_FALSE(rig.clock.isTicking());
    EXPECT_EQ(rig.layer.motionTime(), 0);
    rig.play(true);
    EXPECT_FALSE(rig.clock.isTicking());
}
