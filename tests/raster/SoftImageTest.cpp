#include "raster/SoftImage.h"
#include "raster/RasterTarget.h"
#include "support/ImageDifference.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

using namespace vt;

namespace {

// A horizontal ramp from black to white across 16 pixels.
QImage ramp()
{
    QImage image(16, 4, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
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
    EXPECT_EQ(SoftImage::renderedSize({641, 1}), QSize(161, 1));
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
        const int step = qRed(target.pixel(x, 8)) - qRed(target.pixel(x - 1, 8));
        EXPECT_LE(std::abs(step), 9) << x;
    }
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
        painter.translate(10, 5);
        if (clipped) {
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
        EXPECT_EQ(target.pixel(25, 20) == qRgb(0, 0, 0), clipped);
    }
}

TEST(SoftImageTest, ASizeWithNoMemoryForItsImageSkipsTheFrameAndTheNextDraws)
{
    SoftImage scaler;
    QImage flat(4, 4, QImage::Format_RGB32);
    flat.fill(QColor(100, 150, 200));
    QImage target(40, 40, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    // A clip: the scaled image is made apart, not written into the target.
    painter.setClipRect(QRect(0, 0, 20, 20));
    // Wider than any image Qt makes: the allocation fails at once.
    scaler.drawScaledUp(painter, QSize(1 << 26, 4), flat);
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 0)) << "nothing is drawn";
    scaler.drawScaledUp(painter, QSize(16, 16), flat);
    painter.end();
    EXPECT_NEAR(qGreen(target.pixel(8, 8)), 150, 2) << "the next frame draws";
}

TEST(SoftImageTest, CoversTargetsOfAnySizeFromTheirRenderedSizeOrAnother)
{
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
            scaler.drawScaledUp(painter, size, image, 0.5);
            painter.end();
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    ASSERT_NEAR(qGreen(target.pixel(x, y)), 75, 3)
                        << size.width() << "x" << size.height() << " from " << source.width() << " " << x << "," << y;
                    ASSERT_NEAR(qBlue(target.pixel(x, y)), 100, 3);
                }
            }
        }
    }
}

TEST(SoftImageTest, GivesTheSamePixelsAtEveryOffsetAndAlignmentNearWhite)
{
    // Near white the dither's add saturates: every part of a row, whichever
    // loop writes it (the aligned wide runs, their unaligned head, the pixel
    // by pixel ends), must give the same pixels for the same frame.
    const QSize size(64, 8);
    for (const QSize source : {SoftImage::renderedSize(size), QSize(5, 3)}) {
        QImage image(source, QImage::Format_RGB32);
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                image.setPixel(x, y, qRgb(255 - x % 3, 254 + y % 2, 255));
            }
        }
        // Each part drawn on its own, as a repaint of that part alone.
        const auto draw = [&](int dx, const std::vector<QRect>& parts) {
            QImage target(size.width() + 16, size.height(), QImage::Format_RGB32);
            target.fill(Qt::black);
            SoftImage scaler;
            for (const QRect& part : parts) {
                scaler.drawScaledUp(RasterTarget{&target, QPoint(dx, 0), QRegion(part.translated(dx, 0))}, size, image);
            }
            return target.copy(QRect(QPoint(dx, 0), size));
        };
        const std::vector<QRect> whole{QRect(QPoint(0, 0), size)};
        const QImage expected = draw(0, whole);
        for (int dx = 1; dx <= 9; ++dx) {
            EXPECT_EQ(test::largestDifference(draw(dx, whole), expected), 0) << source.width() << " at " << dx;
        }
        // Parts whose edges fall inside the wide runs.
        const std::vector<QRect> parts{QRect(0, 0, 3, 8), QRect(3, 0, 10, 8), QRect(13, 0, 1, 8), QRect(14, 0, 50, 8)};
        for (int dx : {0, 1, 5}) {
            EXPECT_EQ(test::largestDifference(draw(dx, parts), expected), 0) << source.width() << " in parts at " << dx;
        }
    }
}
