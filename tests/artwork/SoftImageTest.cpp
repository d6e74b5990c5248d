/*
 * Paints small images scaled up through SoftImage and reads single target pixels back. The tests
 * cover the size rule for the small image, the smoothness of the enlargement, the bounds of the
 * painted area and the full coverage of odd target sizes. Targets are first filled with a colour
 * the draw would not leave behind, so an untouched pixel shows up. Comparisons of drawn colours
 * allow a few levels, because the scaler adds dither.
 */
#include "artwork/SoftImage.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vt;

namespace {

// A horizontal ramp from black to white across 16 pixels.
QImage ramp()
{
    QImage image(16, 4, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Steps of 17 reach exactly 255 at the last column, 15 × 17.
            const int level = x * 17;
            image.setPixel(x, y, qRgb(level, level, level));
        }
    }
    return image;
}

} // namespace

TEST(SoftImageTest, RenderedSizeIsAQuarterRoundedUp)
{
    EXPECT_EQ(SoftImage::renderedSize({640, 440}), QSize(160, 110));
    // 641 / 4 is 160.25 and rounds up to 161, while a height of 1 stays 1.
    EXPECT_EQ(SoftImage::renderedSize({641, 1}), QSize(161, 1));
    // Even an empty area gets one pixel, so the rendered image is never null.
    EXPECT_EQ(SoftImage::renderedSize({0, 0}), QSize(1, 1));
}

TEST(SoftImageTest, ScalesUpSmoothlyWithEdgesRepeatedAndALittleDither)
{
    SoftImage scaler;
    QImage target(64, 16, QImage::Format_RGB32);
    target.fill(Qt::magenta);
    QPainter painter(&target);
    scaler.drawScaledUp(painter, target.size(), ramp());
    painter.end();
    // Every step of the ramp is spread over four pixels: neighbours differ by
    // about a quarter of a step (17 / 4) plus the dither, never a whole step.
    for (int x = 1; x < 64; ++x) {
        // The difference is signed and only its size is bounded, as dither may make a pixel
        // slightly darker than its left neighbour.
        const int step = qRed(target.pixel(x, 8)) - qRed(target.pixel(x - 1, 8));
        EXPECT_LE(std::abs(step), 9) << x;
    }
    // The outermost target pixels lie beyond the centres of the first and last source pixels, so
    // they keep the end colours only if the edge is repeated.
    EXPECT_LE(qRed(target.pixel(0, 0)), 2);
    EXPECT_GE(qRed(target.pixel(63, 15)), 253);
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(qAlpha(target.pixel(31, y)), 255);
        EXPECT_NE(target.pixel(31, y), QColor(Qt::magenta).rgb());
    }
}

TEST(SoftImageTest, DrawsOnlyInsideItsAreaAndHonoursAClip)
{
    SoftImage scaler;
    QImage flat(4, 4, QImage::Format_RGB32);
    flat.fill(QColor(100, 150, 200));
    for (bool clipped : {false, true}) {
        QImage target(40, 40, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::black);
        QPainter painter(&target);
        // With this offset the 16 × 16 area covers device columns 10 to 25 and rows 5 to 20; the
        // pixels tested black in both cases lie just outside it.
        painter.translate(10, 5);
        if (clipped) {
            // Set after the translation, so the clip is in shifted coordinates and keeps device
            // columns 10 to 17 and rows 5 to 12.
            painter.setClipRect(QRect(0, 0, 8, 8));
        }
        scaler.drawScaledUp(painter, QSize(16, 16), flat);
        painter.end();
        EXPECT_EQ(target.pixel(9, 5), qRgb(0, 0, 0)) << clipped;
        EXPECT_EQ(target.pixel(10, 4), qRgb(0, 0, 0)) << clipped;
        EXPECT_NEAR(qGreen(target.pixel(10, 5)), 150, 2) << clipped;
        EXPECT_NEAR(qBlue(target.pixel(17, 12)), 200, 2) << clipped;
        EXPECT_EQ(target.pixel(26, 21), qRgb(0, 0, 0)) << clipped;
        EXPECT_EQ(target.pixel(26, 5), qRgb(0, 0, 0)) << clipped;
        // The clip keeps the draw to its first 8 × 8 pixels.
        EXPECT_EQ(target.pixel(18, 13) == qRgb(0, 0, 0), clipped);
        // The last pixel of the area, drawn only without the clip.
        EXPECT_EQ(target.pixel(25, 20) == qRgb(0, 0, 0), clipped);
    }
}

TEST(SoftImageTest, CoversTargetsOfAnySizeFromTheirRenderedSizeOrAnother)
{
    // Most of these are not multiples of four: 30 × 30 has a rendered size of 8 × 8, which at four
    // times would be 32 × 32.
    for (const QSize size : {QSize(1, 1), QSize(5, 3), QSize(17, 9), QSize(64, 16), QSize(30, 30)}) {
        // The rendered size, and one of another size (a frame from before a
        // resize).
        for (const QSize source : {SoftImage::renderedSize(size), QSize(3, 2)}) {
            SoftImage scaler;
            QImage image(source, QImage::Format_RGB32);
            image.fill(QColor(100, 150, 200));
            QImage target(size, QImage::Format_RGB32);
            target.fill(Qt::black);
            QPainter painter(&target);
            // Opacity 0.5 over black halves each channel, so green 150 becomes 75 and blue 200
            // becomes 100.
            scaler.drawScaledUp(painter, size, image, 0.5);
            painter.end();
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    // ASSERT leaves the test at the first wrong pixel instead of reporting every
                    // one of them.
                    ASSERT_NEAR(qGreen(target.pixel(x, y)), 75, 3)
                        << size.width() << "x" << size.height() << " from " << source.width() << " " << x << "," << y;
                    ASSERT_NEAR(qBlue(target.pixel(x, y)), 100, 3);
                }
            }
        }
    }
}
