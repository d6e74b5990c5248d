#include "artwork/WarpRenderer.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vt;

namespace {

QImage halves(QColor left, QColor right)
{
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(right);
    QPainter painter(&image);
    painter.fillRect(0, 0, 150, 300, left);
    return image;
}

QImage solid(QColor colour)
{
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage render(WarpRenderer& renderer, const WarpState& state, double time, QSize size = {160, 110})
{
    QImage out(size, QImage::Format_RGB32);
    renderer.render(out, state, time);
    return out;
}

int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max(largest, std::abs(qRed(a.pixel(x, y)) - qRed(b.pixel(x, y))));
        }
    }
    return largest;
}

} // namespace

TEST(WarpRendererTest, PreparesAnOpaqueBlurredSquare)
{
    EXPECT_TRUE(WarpRenderer::prepare(QImage(), 1.5).isNull());
    const QImage prepared = WarpRenderer::prepare(halves(Qt::red, Qt::blue), 1);
    ASSERT_EQ(prepared.size(), QSize(WarpRenderer::side, WarpRenderer::side));
    EXPECT_EQ(qAlpha(prepared.pixel(0, 0)), 255);
    EXPECT_GT(qRed(prepared.pixel(2, 32)), 230);
    EXPECT_GT(qBlue(prepared.pixel(61, 32)), 230);
    // The blur passes soften the edge between the halves.
    const QRgb middle = prepared.pixel(32, 32);
    EXPECT_GT(qRed(middle), 60);
    EXPECT_GT(qBlue(middle), 60);
}

TEST(WarpRendererTest, FillsEveryPixelWithTheCoverAndALittleNoise)
{
    WarpRenderer renderer;
    WarpState state;
    state.cover = WarpRenderer::prepare(solid(QColor(120, 80, 200)), 1);
    const QImage image = render(renderer, state, 12.5);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            ASSERT_NEAR(qRed(pixel), 120, 3) << x << "," << y;
            ASSERT_NEAR(qGreen(pixel), 80, 3);
            ASSERT_NEAR(qBlue(pixel), 200, 3);
        }
    }
}

TEST(WarpRendererTest, WarpsWithTimeAndRepeatsTheSameMoment)
{
    WarpRenderer renderer;
    WarpState state;
    state.cover = WarpRenderer::prepare(halves(Qt::red, Qt::blue), 1);
    const QImage a = render(renderer, state, 3);
    const QImage b = render(renderer, state, 3);
    const QImage c = render(renderer, state, 13);
    EXPECT_EQ(a, b);
    EXPECT_GT(largestDifference(a, c), 40);
    // The cover's sides stay on their sides.
    EXPECT_GT(qRed(a.pixel(2, 55)), qBlue(a.pixel(2, 55)));
    EXPECT_GT(qBlue(a.pixel(157, 55)), qRed(a.pixel(157, 55)));
}

TEST(WarpRendererTest, FadesFromThePreviousCover)
{
    WarpRenderer renderer;
    WarpState state;
    state.previous = WarpRenderer::prepare(solid(QColor(0, 0, 200)), 1);
    state.cover = WarpRenderer::prepare(solid(QColor(200, 0, 0)), 1);
    for (const auto& [fade, red, blue] :
         {std::tuple{0.0, 0, 200}, std::tuple{0.25, 50, 150}, std::tuple{1.0, 200, 0}}) {
        state.fade = fade;
        const QRgb pixel = render(renderer, state, 0).pixel(80, 55);
        EXPECT_NEAR(qRed(pixel), red, 4) << fade;
        EXPECT_NEAR(qBlue(pixel), blue, 4) << fade;
    }
}

TEST(WarpRendererTest, PaintsScaledUpOverTheWholeTarget)
{
    WarpRenderer renderer;
    WarpState state;
    state.cover = WarpRenderer::prepare(solid(QColor(30, 160, 90)), 1);
    QImage out(640, 440, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    renderer.paint(painter, out.size(), state, 1);
    painter.end();
    for (const QPoint p : {QPoint(0, 0), QPoint(639, 0), QPoint(0, 439), QPoint(639, 439), QPoint(320, 220)}) {
        EXPECT_NEAR(qGreen(out.pixel(p)), 160, 4) << p.x() << "," << p.y();
    }
}

TEST(WarpRendererTest, FillsTargetsOfAnySize)
{
    WarpRenderer renderer;
    WarpState state;
    state.cover = WarpRenderer::prepare(solid(QColor(120, 80, 200)), 1);
    for (const QSize size : {QSize(1, 1), QSize(2, 3), QSize(7, 5), QSize(161, 111)}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::black);
        renderer.render(image, state, 4);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ASSERT_NEAR(qRed(image.pixel(x, y)), 120, 3)
                    << size.width() << "x" << size.height() << " " << x << "," << y;
                ASSERT_NEAR(qBlue(image.pixel(x, y)), 200, 3);
            }
        }
    }
}
