/*
 * Checks the background behind the player in each of its styles, by the layers it builds and the
 * pixels it renders. A Rig holds the view with a fake host, a manual clock and fixed accessibility
 * settings; set() changes the host and notifies the view, and probe() reads a pixel. The dynamic
 * style puts a moving foreground over a still layer and darkens them with a veil; the foreground
 * is a warp when there is a cover and ambient colour fields when there is none. Warp tests use
 * either a page that just records its calls or the native one, whose frames come from its own
 * thread and have to be waited for.
 */
#include "cinema/PlayerArtworkBackground.h"

#include "artwork/AmbientGradientLayer.h"
#include "artwork/BackgroundArtworkPalette.h"
#include "artwork/NativeWarpPage.h"
#include "artwork/SolidArtworkColor.h"
#include "artwork/WarpBackgroundLayer.h"
#include "core/AppBrand.h"
#include "support/EventLoop.h"
#include "support/FakeBackgroundHost.h"
#include "support/FixedAccessibility.h"
#include "support/ManualFrameClock.h"

#include <QPainter>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::FakeBackgroundHost;
using vt::test::FixedAccessibility;
using vt::test::ManualFrameClock;
using vt::test::pumpUntil;

namespace {

// A page that writes its calls into a list the test keeps after the page is gone.
class ListPage final : public WarpPage {
public:
    // The list has to outlive the page, whose last call, window.disposeBackground(), is written
    // while the warp is being torn down.
    explicit ListPage(QStringList* texts) : m_texts(texts) {}
    void run(const WarpPageCall& call, std::function<void()> completion) override
    {
        // 41 characters keep a setArtwork call up to the end of its data:image/png;base64, prefix,
        // 19 + 22, and drop the image data itself.
        m_texts->push_back(call.text().left(41));
        if (completion) {
            completion();
        }
    }
    void resize(const QSize&) override {}
    void finishLoading() { emit loaded(); }

private:
    QStringList* m_texts;
};

QImage cover(QColor colour)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

struct Rig {
    ManualFrameClock clock;
    FixedAccessibility accessibility;
    FakeBackgroundHost host;
    // Declared last so that it is destroyed before the clock, settings and host it was given.
    PlayerArtworkBackground view{host, nullptr, &clock, &accessibility};

    Rig() { view.resize(320, 220); }

    void set(const std::function<void(FakeBackgroundHost&)>& change)
    {
        change(host);
        host.notify();
    }
    void show()
    {
        view.show();
        // The moving layers run only in a visible window, and the platform reports the exposure
        // through events, so the loop has to run until it arrives.
        EXPECT_TRUE(pumpUntil([&] { return view.windowHandle() && view.windowHandle()->isExposed(); }));
        pumpUntil([] { return false; }, 10);
    }
    // Shown, playing a song with a green cover under no veil.
    void showGreenCover()
    {
        show();
        set([](auto& h) {
            h.song = true;
            h.image = cover(QColor(0, 200, 0));
            h.stored.dynamicBackgroundDim = 0;
        });
    }
    QImage grab()
    {
        // The image starts out transparent and the window background is left out, so the alpha
        // tells how much the view itself paints.
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    QRgb probe(double x = 0.5, double y = 0.5)
    {
        // The fractions run to width - 1 and height - 1, so 1 gives the last pixel, 319 or 219 at
        // the Rig's size, and not one outside the image.
        return grab().pixel(int(x * (view.width() - 1)), int(y * (view.height() - 1)));
    }
};

int brightness(QRgb pixel)
{
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
}

} // namespace

TEST(PlayerArtworkBackgroundTest, StandardIsTheDimmedSolidColourWithOrWithoutASong)
{
    Rig rig;
    rig.set([](auto& h) { h.stored.widgetBackground = WidgetBackground::standard; });
    EXPECT_EQ(rig.view.look(), PlayerArtworkBackground::Look::solid);
    EXPECT_EQ(rig.probe(), SolidArtworkColor::dimmed(AppBrand::electricBlue(), 0.15).rgb())
        << "the model's starting colour, dimmed, not the brand blue";
    rig.set([](auto& h) {
        h.song = true;
        h.solidColor = QColor(200, 100, 0);
        h.stored.dynamicBackgroundDim = 0.5;
    });
    EXPECT_EQ(rig.probe(0, 0), SolidArtworkColor::dimmed(QColor(200, 100, 0), 0.5).rgb());
    EXPECT_EQ(rig.view.stillLayer(), nullptr);
}

TEST(PlayerArtworkBackgroundTest, EveryOtherStyleIsElectricBlueWithoutASong)
{
    for (WidgetBackground style :
         {WidgetBackground::dynamic, WidgetBackground::glass, WidgetBackground::dynamicGlass}) {
        Rig rig;
        rig.set([&](auto& h) {
            h.stored.widgetBackground = style;
            // The host offers a cover, yet without a song it must not be shown.
            h.image = cover(Qt::red);
        });
        EXPECT_EQ(rig.probe(), AppBrand::electricBlue().rgb()) << rawValue(style).toStdString();
        EXPECT_EQ(rig.view.stillLayer(), nullptr);
        EXPECT_FALSE(rig.clock.isTicking()) << "no animation";
    }
}

TEST(PlayerArtworkBackgroundTest, DynamicWithoutACoverShowsTheSaturatedFieldsMovingWhilePlaying)
{
    Rig rig;
    // Holds the fields in place while their colours are probed; the second half turns motion on
    // again.
    rig.accessibility.setReduceMotion(true);
    rig.set([](auto& h) {
        h.song = true;
        h.stored.dynamicBackgroundDim = 0;
        h.colours = {QColor(10, 10, 30), QColor(160, 110, 110), QColor(110, 160, 110)};
    });
    EXPECT_EQ(rig.view.look(), PlayerArtworkBackground::Look::dynamic);
    ASSERT_NE(rig.view.ambientForeground(), nullptr);
    EXPECT_EQ(rig.view.warpForeground(), nullptr);
    ASSERT_NE(rig.view.stillLayer(), nullptr);
    // The palette saturated by 4: the secondary's reddish grey becomes red.
    const QColor secondary = BackgroundArtworkPalette::saturate(QColor(160, 110, 110), 4);
    EXPECT_EQ(rig.view.ambientForeground()->state().look.palette.secondary, secondary);
    // Unsaturated, the secondary colour's red leads its green by only 160 - 110 = 50, so a lead of
    // over 60 shows that the saturated colour is the one drawn.
    const QRgb field = rig.probe(0.2, 0.25);
    EXPECT_GT(qRed(field), qGreen(field) + 60);

    // Playing in a visible window moves it; pausing stops it.
    rig.accessibility.setReduceMotion(false);
    rig.show();
    EXPECT_TRUE(rig.view.ambientForeground()->running());
    EXPECT_FALSE(rig.view.stillLayer()->running()) << "the still layer never moves";
    rig.set([](auto& h) { h.playing = false; });
    EXPECT_FALSE(rig.view.ambientForeground()->running());
    rig.set([](auto& h) {
        h.playing = true;
        h.visible = false;
    });
    EXPECT_FALSE(rig.view.ambientForeground()->running());
}

TEST(PlayerArtworkBackgroundTest, DimVeilDarkensTheDynamicBackground)
{
    Rig rig;
    // With no motion the probes differ by the veil alone and can be compared with each other.
    rig.accessibility.setReduceMotion(true);
    rig.set([](auto& h) {
        h.song = true;
        h.image = cover(QColor(240, 240, 240));
        h.stored.dynamicBackgroundDim = 0;
    });
    const int clear = brightness(rig.probe());
    EXPECT_GT(clear, 220) << "the still layer shows the cover before the warp draws";
    rig.set([](auto& h) { h.stored.dynamicBackgroundDim = 0.5; });
    // A veil of d leaves 1 - d of the brightness, so from 240 a veil of 0.5 leaves 120. A value
    // that is not a number falls back to 0.15, which leaves 0.85 of it, or 204.
    EXPECT_NEAR(brightness(rig.probe()), clear / 2, 5);
    rig.set([](auto& h) { h.stored.dynamicBackgroundDim = 1; });
    EXPECT_LE(brightness(rig.probe(0, 0)), 2) << "black, give or take the dither";
    rig.set([](auto& h) { h.stored.dynamicBackgroundDim = std::nan(""); });
    EXPECT_NEAR(brightness(rig.probe()), clear * 0.85, 5);
}

TEST(PlayerArtworkBackgroundTest, DynamicWithACoverRunsTheWarpOverTheStillCover)
{
    Rig rig;
    QStringList calls;
    ListPage* page = nullptr;
    // The factory has to be in place before the cover arrives, since the warp gets its page when
    // it is built. The raw pointer does not own the page and is of use only until the warp is
    // gone.
    rig.view.setPageFactory([&] {
        auto made = std::make_unique<ListPage>(&calls);
        page = made.get();
        return made;
    });
    rig.show();
    rig.set([](auto& h) {
        h.song = true;
        h.image = cover(Qt::red);
        h.stored.dynamicBackgroundSaturation = 8;
    });
    ASSERT_NE(rig.view.warpForeground(), nullptr);
    EXPECT_EQ(rig.view.ambientForeground(), nullptr);
    // The saturation of the moving foreground stops at 3, which is why setState gets 3.0 below,
    // while the still layer's palette takes the full 8.
    EXPECT_EQ(PlayerArtworkBackground::ambientSaturation(8), 3.0);
    EXPECT_EQ(rig.view.stillLayer()->state().look.palette.primary,
              BackgroundArtworkPalette::saturate(AppBrand::palette().primary, 8));
    ASSERT_NE(page, nullptr);
    page->finishLoading();
    // Once loaded, the page gets its artwork first and its state second; a frame is asked for only
    // on the next tick.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], QStringLiteral("window.setArtwork('data:image/png;base64,"));
    EXPECT_EQ(calls[1], QStringLiteral("window.setState(3.0, true)"));
    rig.clock.advance(1.0 / 60);
    EXPECT_EQ(calls.last(), QStringLiteral("window.renderBackgroundFrame()"));

    // Pausing, or the window going out of sight, stops the warp.
    rig.set([](auto& h) { h.playing = false; });
    EXPECT_EQ(calls.last(), QStringLiteral("window.setState(3.0, false)"));
    rig.set([](auto& h) { h.playing = true; });
    EXPECT_EQ(calls.last(), QStringLiteral("window.setState(3.0, true)"));
    rig.set([](auto& h) { h.visible = false; });
    EXPECT_EQ(calls.last(), QStringLiteral("window.setState(3.0, false)"));
    const int count = int(calls.size());
    rig.clock.advance(1.0 / 60);
    EXPECT_EQ(calls.size(), count);

    // Losing the cover swaps the warp for the fields; the warp is disposed.
    rig.set([](auto& h) { h.image.reset(); });
    EXPECT_EQ(calls.last(), QStringLiteral("window.disposeBackground()"));
    EXPECT_EQ(rig.view.warpForeground(), nullptr);
    EXPECT_NE(rig.view.ambientForeground(), nullptr);
}

TEST(PlayerArtworkBackgroundTest, NativeWarpDrawsTheCoverOnceItHasAFrame)
{
    Rig rig;
    rig.showGreenCover();
    ASSERT_NE(rig.view.warpForeground(), nullptr);
    // Frames come from the page's own thread.
    ASSERT_TRUE(pumpUntil([&] {
        // A tick makes the page draw and the event loop brings the frame back, so both have to go
        // on until withFrame() reports that there is one.
        rig.clock.advance(1.0 / 60);
        return rig.view.warpForeground()->withFrame([](const QImage&) {});
    }));
    const QRgb middle = rig.probe();
    EXPECT_GT(qGreen(middle), 150);
    EXPECT_LT(qRed(middle), 60);
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{1.0, 1.0}}) {
        EXPECT_GT(qGreen(rig.probe(x, y)), 150) << "no dark corners";
    }
}

// The moving warp's frames come from the page's thread at any time; each
// shows on the frame clock's next tick, with whatever else the tick
// repaints, so the window paints and flushes once a frame. A still page's
// frame shows at once.
TEST(PlayerArtworkBackgroundTest, MovingWarpFramesShowOnTheClocksTicks)
{
    Rig rig;
    rig.showGreenCover();
    WarpBackgroundLayer* warp = rig.view.warpForeground();
    ASSERT_NE(warp, nullptr);
    auto* page = qobject_cast<NativeWarpPage*>(&warp->page());
    ASSERT_NE(page, nullptr);
    int frames = 0;
    QObject::connect(page, &NativeWarpPage::frameReady, [&] { ++frames; });
    bool ticking = false;
    int onTicks = 0;
    int between = 0;
    // ticking is true only during advance(), so each change is counted as made either on a tick or
    // between two.
    QObject::connect(warp, &WarpBackgroundLayer::changed, [&] { ++(ticking ? onTicks : between); });
    const auto tick = [&] {
        ticking = true;
        rig.clock.advance(1.0 / 60);
        ticking = false;
    };
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return warp->withFrame([](const QImage&) {});
    }));
    between = 0;
    onTicks = 0;
    for (int i = 0; i < 5; ++i) {
        const int before = frames;
        // Each tick shows the frame that came before it and sets off the next. The wait lets that
        // one arrive between ticks, where it must not show yet. The extra tick after the loop
        // shows the fifth frame, so onTicks can reach 5.
        tick();
        ASSERT_TRUE(pumpUntil([&] { return frames > before; }));
    }
    tick();
    EXPECT_EQ(between, 0);
    EXPECT_GE(onTicks, 5);

    const int before = frames;
    rig.set([](auto& h) { h.playing = false; });
    // Pausing makes the page draw once more. The clock is not advanced from here on, so this frame
    // can show only between ticks, and the short wait after it gives the layer time to report the
    // change.
    ASSERT_TRUE(pumpUntil([&] { return frames > before; }));
    pumpUntil([] { return false; }, 10);
    EXPECT_GE(between, 1) << "the paused page's frame shows without a tick";
}

TEST(PlayerArtworkBackgroundTest, LeavingTheDynamicStyleTearsItsLayersDown)
{
    Rig rig;
    QStringList calls;
    rig.view.setPageFactory([&] { return std::make_unique<ListPage>(&calls); });
    rig.show();
    rig.set([](auto& h) {
        h.song = true;
        h.image = cover(Qt::red);
    });
    EXPECT_NE(rig.view.stillLayer(), nullptr);
    // The song and the cover stay, so the style alone has to remove both layers and leave the
    // clock nothing to run for.
    rig.set([](auto& h) { h.stored.widgetBackground = WidgetBackground::glass; });
    EXPECT_EQ(rig.view.stillLayer(), nullptr);
    EXPECT_EQ(rig.view.warpForeground(), nullptr);
    EXPECT_EQ(calls.last(), QStringLiteral("window.disposeBackground()"));
    EXPECT_FALSE(rig.clock.isTicking());
}

TEST(PlayerArtworkBackgroundTest, GlassTakesItsTintFromTheTone)
{
    Rig rig;
    rig.set([](auto& h) {
        h.song = true;
        h.stored.widgetBackground = WidgetBackground::dynamicGlass;
        h.colours = {QColor(120, 20, 200), QColor(1, 2, 3), QColor(4, 5, 6)};
    });
    EXPECT_EQ(rig.view.look(), PlayerArtworkBackground::Look::glass);
    // The tint of dynamicGlass is opaque at the top and nearly clear at the bottom, so a probe at
    // each end checks the fade.
    EXPECT_EQ(rig.probe(0.5, 0), AppBrand::onyxBlack().rgb()) << "black tone, whatever the cover";
    EXPECT_LT(qAlpha(rig.probe(0.5, 1)), 40);
    rig.set([](auto& h) { h.stored.dynamicGlassTone = DynamicGlassTone::colored; });
    EXPECT_EQ(rig.probe(0.5, 0), QColor(120, 20, 200).rgb());

    rig.set([](auto& h) { h.stored.widgetBackground = WidgetBackground::glass; });
    EXPECT_EQ(qAlpha(rig.probe(0.5, 0)), 0) << "plain glass is clear";
    // The attribute promises Qt that the widget paints each of its pixels. Clear glass does not,
    // and with the attribute set old content could stay behind it.
    EXPECT_FALSE(rig.view.testAttribute(Qt::WA_OpaquePaintEvent));

    // Reduce Transparency makes both kinds of glass solid black, though the coloured tone is still
    // set. The last probe is at the bottom, which was almost clear before.
    rig.accessibility.setReduceTransparency(true);
    EXPECT_EQ(rig.probe(0.5, 0.5), AppBrand::onyxBlack().rgb());
    rig.set([](auto& h) { h.stored.widgetBackground = WidgetBackground::dynamicGlass; });
    EXPECT_EQ(rig.probe(0.5, 1), AppBrand::onyxBlack().rgb());
}

// The moving background is written straight into the window's pixels,
// without a painter: any part of it lands where a painter would put it,
// wherever the widget lies in the target, and nothing outside the part is
// touched.
TEST(PlayerArtworkBackgroundTest, WrittenStraightIntoTheTargetEachPartLandsInPlace)
{
    Rig rig;
    rig.showGreenCover();
    rig.set([](auto& h) { h.stored.dynamicBackgroundDim = 0.3; });
    ASSERT_TRUE(pumpUntil([&] {
        rig.clock.advance(1.0 / 60);
        return rig.view.warpForeground()->withFrame([](const QImage&) {});
    }));
    // No tick follows, and a moving warp changes only on ticks, so this picture and the renders
    // below show the same frame and can be compared exactly.
    const QImage whole = rig.grab();
    // QWidget::render() takes an empty region as the whole widget. The last part is made of two
    // separate rectangles, and the space between them has to stay untouched.
    const QRegion parts[] = {QRegion(), QRegion(40, 30, 101, 57), QRegion(0, 0, 9, 220) + QRegion(250, 100, 70, 17)};
    for (const QPoint& offset : {QPoint(0, 0), QPoint(7, 5)}) {
        for (const QRegion& part : parts) {
            QImage direct(340, 240, QImage::Format_ARGB32_Premultiplied);
            direct.fill(Qt::transparent);
            QImage expected = direct;
            rig.view.render(&direct, offset, part, QWidget::DrawChildren);
            // A part's top left goes to the offset.
            const QPoint shift = offset - part.boundingRect().topLeft();
            // For the part at 40, 30 and an offset of 7, 5 the shift is -33, -25, so the view's
            // pixel at 40, 30 lands on 7, 5. The clip leaves all pixels outside the part
            // transparent, and the comparison covers those too.
            QPainter painter(&expected);
            painter.setClipRegion(part.isEmpty() ? QRegion(whole.rect().translated(shift)) : part.translated(shift));
            painter.drawImage(shift, whole);
            painter.end();
            EXPECT_EQ(direct, expected) << "at " << offset.x() << "," << offset.y() << " over "
                                        << part.boundingRect().width() << " x " << part.boundingRect().height();
        }
    }
}
