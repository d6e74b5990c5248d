#include "raster/GaussianBlur.h"
#include "support/TestImages.h"
#include "support/WideLoopSwitch.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::halves;

TEST(GaussianBlurTest, FlatPictureStaysExactlyFlatUpToItsCorners)
{
    // Edge clamping: nothing outside the picture darkens its border.
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 100, 50));
    GaussianBlur blur(12);
    blur.apply(image);
    for (const QPoint p : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 29), QPoint(39, 29), QPoint(20, 15)}) {
        EXPECT_EQ(image.pixel(p), QColor(200, 100, 50).rgb()) << p.x() << "," << p.y();
    }
}

TEST(GaussianBlurTest, SoftensAnEdgeSymmetricallyAndKeepsTheFarSides)
{
    QImage image = halves(Qt::white, Qt::black);
    GaussianBlur blur(3);
    blur.apply(image);
    // Across the edge the ramp is symmetric about the middle.
    for (int d = 1; d < 8; ++d) {
        const int left = qRed(image.pixel(32 - d, 10));
        const int right = qRed(image.pixel(31 + d, 10));
        EXPECT_NEAR(left + right, 255, 2) << d;
        EXPECT_GT(left, right);
    }
    EXPECT_GT(qRed(image.pixel(31, 10)), 128);
    EXPECT_LT(qRed(image.pixel(31, 10)), 230);
    // Far from the edge, and at the clamped borders, the colours hold.
    EXPECT_EQ(qRed(image.pixel(0, 0)), 255);
    EXPECT_EQ(qRed(image.pixel(63, 63)), 0);
    // A vertical edge leaves every row alike.
    EXPECT_EQ(image.pixel(30, 0), image.pixel(30, 63));
}

TEST(GaussianBlurTest, BlursAllFourChannelsWithoutCrosstalk)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(16, 16, qRgba(255, 255, 255, 255));
    GaussianBlur blur(2);
    blur.apply(image);
    const QRgb centre = image.pixel(16, 16);
    EXPECT_GT(qAlpha(centre), 0);
    EXPECT_EQ(qRed(centre), qAlpha(centre));
    EXPECT_EQ(qGreen(centre), qAlpha(centre));
    EXPECT_EQ(qBlue(centre), qAlpha(centre));
    EXPECT_EQ(image.pixel(14, 16), image.pixel(18, 16));
    EXPECT_EQ(image.pixel(16, 14), image.pixel(16, 18));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

// The wide steps give the portable steps' pixels exactly: at odd and even
// widths, one and two pixels wide, reaching past the picture's sides, and
// over a view into a larger picture's rows.
TEST(GaussianBlurTest, WideStepsGiveThePortablePixels)
{
    if (!WideLoops::avx2()) {
        GTEST_SKIP() << "this processor takes the portable steps only";
    }
    QRandomGenerator random(7);
    const auto noise = [&](QSize size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                image.setPixel(x, y, qPremultiply(random.generate()));
            }
        }
        return image;
    };
    for (const double deviation : {0.25, 0.8, 2.0, 4.5}) {
        for (const QSize size : {QSize(1, 9), QSize(2, 2), QSize(3, 7), QSize(17, 5), QSize(45, 33)}) {
            const QImage source = noise(size);
            const auto [wide, portable] = test::wideAndPortable([&] {
                QImage image = source;
                GaussianBlur(deviation).apply(image);
                return image;
            });
            EXPECT_EQ(wide, portable) << deviation << " at " << size.width() << " x " << size.height();
        }
        const QImage large = noise(QSize(40, 30));
        const auto [wide, portable] = test::wideAndPortable([&] {
            QImage image = large.copy();
            QImage view(image.bits() + 3 * image.bytesPerLine() + 5 * 4, 21, 19, image.bytesPerLine(), image.format());
            GaussianBlur(deviation).apply(view);
            return image;
        });
        EXPECT_EQ(wide, portable) << deviation << " in a view";
    }
}
