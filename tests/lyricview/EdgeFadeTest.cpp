/*
 * Checks that EdgeFade::apply, which changes an image in place, fades the top and bottom like a
 * gradient mask painted by Qt, and that it leaves other pixels alone. Both tests take their input
 * from layer(). The area passed to apply is in image pixels, whereas the height is in units before
 * scaling.
 */
#include "lyricview/EdgeFade.h"

#include "support/ImageDifference.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vt;

namespace {

// A layer of translucent white and coloured stripes, at `scale`.
QImage layer(const QSize& size, qreal scale)
{
    QImage image(QSize(int(size.width() * scale), int(size.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha runs through 0 to 255 across the pattern, and the colours vary with it.
            // Premultiplying is needed because the image format stores colours that way.
            const int alpha = (x * 7 + y * 3) % 256;
            row[x] = qPremultiply(qRgba(255, (x * 5) % 256, 255 - alpha, alpha));
        }
    }
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace

TEST(EdgeFadeTest, MatchesALinearGradientMask)
{
    for (const auto& [scale, stop, height] :
         {std::tuple{1.0, 0.2, 301}, std::tuple{2.0, 0.08, 440}, std::tuple{1.0, 0.1, 77}, std::tuple{3.0, 0.2, 40}}) {
        SCOPED_TRACE(testing::Message() << scale << " " << stop << " " << height);
        const QSize size(60, height);
        QImage ours = layer(size, scale);
        // The copy has to be taken before apply changes the original.
        QImage theirs = ours.copy();
        EdgeFade::apply(ours, ours.rect(), stop, height);
        {
            QPainter painter(&theirs);
            QLinearGradient fade(0, 0, 0, height);
            fade.setColorAt(0, Qt::transparent);
            fade.setColorAt(stop, Qt::black);
            // The lower fade mirrors the upper: with stop 0.2 the image is fully opaque between 20
            // % and 80 % of its height.
            fade.setColorAt(1 - stop, Qt::black);
            fade.setColorAt(1, Qt::transparent);
            // DestinationIn keeps the image's own colours and scales them by the gradient's alpha,
            // so black serves only as full opacity.
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            painter.fillRect(QRect(QPoint(0, 0), size), fade);
        }
        // Qt reads its gradient from a table of 1024 steps that runs a few
        // steps behind the stops; the fade is exact.
        EXPECT_LE(test::largestDifference(ours, theirs), 12);
    }
}

TEST(EdgeFadeTest, TouchesOnlyItsAreaAndLeavesTheMiddleAlone)
{
    const QImage before = layer(QSize(50, 100), 2);
    QImage image = before.copy();
    const QRect area(10, 0, 30, 60);
    EdgeFade::apply(image, area, 0.2, 100);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Rows past 20 % of the height are at full opacity.
            const bool fades = area.contains(x, y) && y < 40;
            if (!fades) {
                ASSERT_EQ(image.pixel(x, y), before.pixel(x, y)) << x << "," << y;
            }
        }
    }
    // The top row is all but clear.
    EXPECT_LE(qAlpha(image.pixel(20, 0)), 2);
    // The fade is 20 units long, so 10 units from the top gives 10 / 20 = 0.5, and 95 lies 5 units
    // from the bottom, giving 5 / 20 = 0.25. A stop of 0 means no fade.
    EXPECT_NEAR(EdgeFade::opacity(10, 0.2, 100), 0.5, 1e-9);
    EXPECT_NEAR(EdgeFade::opacity(95, 0.2, 100), 0.25, 1e-9);
    EXPECT_EQ(EdgeFade::opacity(50, 0, 100), 1);
}
