/*
 * Checks the small blurred texture made from a cover, and the saturation rule it shares with the
 * background palette. The texture tests build a cover of two coloured halves and sample single
 * pixels far from the seam and on it. The palette test then pins the clamped factor and compares
 * the image form of saturate with the colour form.
 */
#include "artwork/BlurredArtworkTexture.h"
#include "artwork/BackgroundArtworkPalette.h"
#include "raster/RgbColor.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vt;
using vt::test::halves;

TEST(BlurredArtworkTextureTest, GivesNothingForAnEmptyCover)
{
    EXPECT_FALSE(BlurredArtworkTexture::make(QImage(), 1.5).has_value());
}

TEST(BlurredArtworkTextureTest, SqueezesTheCoverBlurredAndResaturated)
{
    const QImage cover = halves(QColor(180, 120, 120), QColor(120, 120, 180), 600);
    const auto texture = BlurredArtworkTexture::make(cover, 1);
    ASSERT_TRUE(texture.has_value());
    EXPECT_EQ(texture->size(), QSize(128, 128));
    // The halves keep their colours at the far sides, blend in the middle.
    EXPECT_GT(qRed(texture->pixel(2, 64)), qBlue(texture->pixel(2, 64)));
    EXPECT_GT(qBlue(texture->pixel(125, 64)), qRed(texture->pixel(125, 64)));
    // An even mix of 180 and 120 is 150 in both channels; column 64 lies just right of the seam,
    // hence the wide tolerance.
    EXPECT_NEAR(qRed(texture->pixel(64, 64)), qBlue(texture->pixel(64, 64)), 24);

    // Saturation by the palette rule: 3 triples it, capped at full.
    const auto vivid = BlurredArtworkTexture::make(cover, 3);
    const RgbColor plain = RgbColor::fromRgba(texture->pixel(2, 64));
    const RgbColor strong = RgbColor::fromRgba(vivid->pixel(2, 64));
    // The unblurred left colour has saturation 60 / 180, a third, so tripling it just reaches the
    // cap of 1.
    EXPECT_NEAR(strong.saturation(), std::min(plain.saturation() * 3, 1.0), 0.03);
    EXPECT_NEAR(strong.brightness(), plain.brightness(), 0.02);
}

TEST(BlurredArtworkTextureTest, SaturationFollowsThePaletteRule)
{
    struct Case {
        double amount;
        double factor;
    };
    // Amounts are held to 1 to 8, so 0.375 acts as 1 and 12 as 8; NaN falls back to 4.
    for (const Case& c : {Case{std::nan(""), 4}, Case{0.375, 1}, Case{1, 1}, Case{3, 3}, Case{8, 8}, Case{12, 8}}) {
        EXPECT_EQ(BackgroundArtworkPalette::saturationFactor(c.amount), c.factor) << c.amount;
        QImage image(1, 1, QImage::Format_RGB32);
        image.fill(QColor(150, 120, 120));
        BackgroundArtworkPalette::saturate(image, c.amount);
        const QColor expected = BackgroundArtworkPalette::saturate(QColor(150, 120, 120), c.amount);
        EXPECT_NEAR(qRed(image.pixel(0, 0)), expected.red(), 1) << c.amount;
        EXPECT_NEAR(qBlue(image.pixel(0, 0)), expected.blue(), 1) << c.amount;
    }
}
