/*
 * Renders the same ambient and warp scenes through test::wideAndPortable and demands that the two
 * images it hands back are equal. One ambient state and one warp state are built up front and
 * shared by all cases; only the ambient intensity changes between them. Each width is tried first
 * on the renderers' own output, then through their paint calls onto a device image. Every callable
 * makes its own renderer, so no cached tables or frames pass from one run to the next.
 */
#include "artwork/AmbientGradientRenderer.h"
#include "artwork/BlurredArtworkTexture.h"
#include "artwork/WarpRenderer.h"
#include "support/TestImages.h"
#include "support/WideLoopSwitch.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vt;

namespace {

// Widths of the backgrounds' rows about the wide loops' steps of four and
// eight pixels.
constexpr int widths[] = {1, 7, 8, 9, 33, 640};

} // namespace

// The backgrounds' wide loops give their portable twins' pixels: the ambient
// fields and cover, the warp's sampling tables and its doubling, at every
// width, mid-fade and at the look's either strength, and scaled up onto
// devices of either pixel ratio.
TEST(BackgroundWideLoopsTest, GiveThePortablePixels)
{
    const QImage first = test::halves(QColor(200, 60, 40), QColor(30, 90, 220), 128);
    const QImage second = test::halves(QColor(250, 250, 240), QColor(10, 10, 10), 128);
    AmbientState ambient;
    ambient.look.palette = {QColor(20, 30, 60), QColor(220, 40, 40), QColor(40, 200, 90)};
    ambient.previous.cover = *BlurredArtworkTexture::make(first, 1);
    ambient.fade = 0.4;
    WarpState warp;
    warp.cover = WarpRenderer::prepare(first, 1);
    warp.previous = WarpRenderer::prepare(second, 1);
    warp.fade = 0.6;
    for (const int width : widths) {
        // Four times the listed width, so the rows run from 4 to 2560 pixels across.
        const QSize size(4 * width, 23);
        for (const double intensity : {0.0, 1.0}) {
            ambient.look.intensity = intensity;
            ambient.previous.intensity = intensity;
            const auto [fields, fieldsPortable] = test::wideAndPortable([&] {
                AmbientGradientRenderer renderer;
                // QImage shares its pixels by reference count, so this copy stays valid once the
                // local renderer is gone.
                return QImage(renderer.render(size, ambient, 3.5));
            });
            EXPECT_EQ(fields, fieldsPortable) << "ambient " << width << " at " << intensity;
        }
        // The extra pixel gives both an even and an odd width each time, such as 7 and 8 or 640
        // and 641.
        for (const int across : {width, width + 1}) {
            const auto [warped, warpedPortable] = test::wideAndPortable([&] {
                QImage image(across, 11, QImage::Format_RGB32);
                WarpRenderer().render(image, warp, 7.25);
                return image;
            });
            EXPECT_EQ(warped, warpedPortable) << "warp " << across;
        }
        for (const qreal ratio : {1.0, 2.0}) {
            const auto paint = [&](auto&& draw) {
                return test::wideAndPortable([&] {
                    // The image is sized in device pixels while the draw calls get the logical
                    // size: at ratio 2 a 4 × 23 area fills 8 × 46 pixels.
                    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(ratio);
                    // A new QImage holds undefined pixels, so both runs need the same ground
                    // before they can be compared.
                    image.fill(Qt::black);
                    QPainter painter(&image);
                    draw(painter);
                    // The painter has to let go of the image before it is returned.
                    painter.end();
                    return image;
                });
            };
            const auto [ambientPainted, ambientPortable] =
                paint([&](QPainter& painter) { AmbientGradientRenderer().paint(painter, size, ambient, 2); });
            EXPECT_EQ(ambientPainted, ambientPortable) << "ambient painted " << width << " at ratio " << ratio;
            const auto [warpPainted, warpPortable] =
                paint([&](QPainter& painter) { WarpRenderer().paint(painter, size, warp, 2); });
            EXPECT_EQ(warpPainted, warpPortable) << "warp painted " << width << " at ratio " << ratio;
        }
    }
}
