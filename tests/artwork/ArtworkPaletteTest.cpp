#include "artwork/ArtworkPaletteExtraction.h"
#include "artwork/BackgroundArtworkPalette.h"
#include "artwork/SolidArtworkColor.h"
#include "core/AppBrand.h"
#include "core/CoverImage.h"
#include "support/ShortPaletteBitmap.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

using namespace vt;

namespace {

struct Rgb {
    double r, g, b;
};

// Colour channels within one 8-bit step.
void expectColor(const QColor& actual, Rgb expected, const char* what)
{
    constexpr double tolerance = 1.0 / 255;
    const QColor rgb = actual.toRgb();
    EXPECT_NEAR(rgb.redF(), expected.r, tolerance) << what;
    EXPECT_NEAR(rgb.greenF(), expected.g, tolerance) << what;
    EXPECT_NEAR(rgb.blueF(), expected.b, tolerance) << what;
    EXPECT_NEAR(rgb.alphaF(), 1.0, tolerance) << what;
}

void expectPalette(const ArtworkPalette& palette, Rgb primary, Rgb secondary, Rgb accent)
{
    expectColor(palette.primary, primary, "primary");
    expectColor(palette.secondary, secondary, "secondary");
    expectColor(palette.accent, accent, "accent");
}

Rgb grey(double level)
{
    return {level, level, level};
}

Rgb bytes(double r, double g, double b)
{
    return {r / 255, g / 255, b / 255};
}

// Pixels painted in raster order: each colour for its count, in turn.
QImage runs(int width, int height, const std::vector<std::pair<QRgb, int>>& counts)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    int index = 0;
    for (const auto& [color, count] : counts) {
        for (int i = 0; i < count; ++i, ++index) {
            image.setPixel(index % width, index / width, color);
        }
    }
    EXPECT_EQ(index, width * height) << "fixture does not fill the image";
    return image;
}

QImage uniform(QRgb color, int side = 64)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

TEST(ArtworkPaletteTest, UniformGreyGivesTheGreyPalette)
{
    expectPalette(ArtworkPaletteExtraction::extract(uniform(qRgb(128, 128, 128))), grey(0.18), grey(128.0 / 255),
                  grey(0.42));
}

TEST(ArtworkPaletteTest, CoversWithoutUsablePixelsGiveTheFallback)
{
    for (const QRgb color : {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgba(0, 0, 0, 0)}) {
        EXPECT_EQ(ArtworkPaletteExtraction::extract(uniform(color)), ArtworkPalette::fallback());
    }
    EXPECT_EQ(ArtworkPaletteExtraction::extract(QImage()), ArtworkPalette::fallback());
}

TEST(ArtworkPaletteTest, ExactlyTwoAndAHalfPercentColourfulIsColourful)
{
    // 20 × 20 is sampled at every pixel: 400 kept, 10 of them red.
    const QRgb red = qRgb(200, 40, 40);
    const QRgb mid = qRgb(128, 128, 128);
    expectPalette(ArtworkPaletteExtraction::extract(runs(20, 20, {{red, 10}, {mid, 390}})),
                  {0.32, 0.32 * 40 / 200, 0.32 * 40 / 200}, grey(128.0 / 255),
                  {0.76, 0.76 * 40 / 200, 0.76 * 40 / 200});

    // One red pixel fewer is a grey cover: the red bucket is the darkest sample.
    expectPalette(ArtworkPaletteExtraction::extract(runs(20, 20, {{red, 9}, {mid, 391}})), grey(0.18),
                  grey(128.0 / 255), grey(0.42));
}

TEST(ArtworkPaletteTest, VividRankingWeighsSaturationOverCount)
{
    // The muted teal is the largest area, but the saturated orange ranks
    // first; the dark blue-grey is the only dark sample and becomes the base.
    const QRgb teal = qRgb(90, 130, 120);
    const QRgb orange = qRgb(240, 120, 0);
    const QRgb dark = qRgb(20, 20, 30);
    const QRgb lightGrey = qRgb(200, 200, 200);
    const Rgb accent{0.76, 0.76 * 120 / 240, 0};

    expectPalette(ArtworkPaletteExtraction::extract(runs(20, 20, {{teal, 240}, {orange, 100}, {dark, 60}})),
                  bytes(20, 20, 30), bytes(90, 130, 120), accent);

    // A light neutral of exactly 5 % is not enough for the second colour...
    expectPalette(
        ArtworkPaletteExtraction::extract(runs(20, 20, {{teal, 220}, {orange, 100}, {dark, 60}, {lightGrey, 20}})),
        bytes(20, 20, 30), bytes(90, 130, 120), accent);
    // ...one pixel more is, capped at brightness 0.62.
    expectPalette(
        ArtworkPaletteExtraction::extract(runs(20, 20, {{teal, 219}, {orange, 100}, {dark, 60}, {lightGrey, 21}})),
        bytes(20, 20, 30), grey(0.62), accent);
}

TEST(ArtworkPaletteTest, SecondColourFallsThroughItsRules)
{
    const QRgb red = qRgb(200, 30, 30);
    const QRgb brightRed = qRgb(230, 40, 40);
    const Rgb redAccent{0.76, 0.76 * 30 / 200, 0.76 * 30 / 200};

    // The next vivid sample far enough from the top: blue; the dark red is
    // the only dark sample.
    expectPalette(ArtworkPaletteExtraction::extract(
                      runs(20, 20, {{qRgb(100, 10, 10), 200}, {qRgb(30, 60, 220), 120}, {qRgb(40, 200, 40), 80}})),
                  {0.32, 0.032, 0.032}, {0.62 * 30 / 220, 0.62 * 60 / 220, 0.62}, bytes(100, 10, 10));

    // Every vivid sample is close to the top: the most frequent far sample,
    // here a dark grey that is also the base.
    expectPalette(
        ArtworkPaletteExtraction::extract(runs(20, 20, {{red, 300}, {brightRed, 60}, {qRgb(40, 40, 40), 40}})),
        grey(40.0 / 255), grey(40.0 / 255), redAccent);

    // Nothing is far: the top blended 35 % toward the base.
    const double blendR = 200 + (150 - 200) * 0.35;
    const double blendG = 30 + (20 - 30) * 0.35;
    expectPalette(ArtworkPaletteExtraction::extract(runs(20, 20, {{red, 300}, {qRgb(150, 20, 20), 100}})),
                  {0.32, 0.32 * 20 / 150, 0.32 * 20 / 150}, {0.62, 0.62 * blendG / blendR, 0.62 * blendG / blendR},
                  redAccent);
}

TEST(ArtworkPaletteTest, LargeCoversAreSampledOnACoarseGrid)
{
    // 280 pixels wide: every tenth pixel is visited, so colour elsewhere is unseen.
    QImage image = uniform(qRgb(128, 128, 128), 280);
    for (int y = 0; y < 280; ++y) {
        for (int x = 0; x < 280; ++x) {
            if (x % 10 != 0 || y % 10 != 0) {
                image.setPixel(x, y, qRgb(0, 200, 0));
            }
        }
    }
    expectPalette(ArtworkPaletteExtraction::extract(image), grey(0.18), grey(128.0 / 255), grey(0.42));
}

TEST(ArtworkPaletteTest, DisplayColorHoldsBrightnessWithinItsRange)
{
    expectColor(ArtworkPaletteExtraction::displayColor(QColor(255, 0, 0), 0.32), {0.32, 0, 0}, "capped");
    expectColor(ArtworkPaletteExtraction::displayColor(QColor(10, 5, 0), 0.32), {0.1, 0.05, 0}, "floored");
    expectColor(ArtworkPaletteExtraction::displayColor(QColor(200, 190, 190), 0.62), grey(0.62), "near grey");
    expectColor(ArtworkPaletteExtraction::displayColor(QColor(0, 0, 0), 0.62), grey(0.1), "black");
}

TEST(BackgroundArtworkPaletteTest, GreyCoverGivesTheBasePalette)
{
    const QImage image = runs(20, 20, {{qRgb(60, 60, 60), 200}, {qRgb(180, 170, 175), 200}});
    EXPECT_EQ(BackgroundArtworkPalette::extract(image), ArtworkPaletteExtraction::extract(image));
}

TEST(BackgroundArtworkPaletteTest, QuadrantMeansGiveBaseAndSecond)
{
    // 80 × 80, visited every second pixel; one colour per quarter.
    QImage image(80, 80, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 40, 40, QColor(200, 40, 40));
    painter.fillRect(40, 0, 40, 40, QColor(220, 60, 50));
    painter.fillRect(0, 40, 40, 40, QColor(20, 20, 60));
    painter.fillRect(40, 40, 40, 40, QColor(230, 230, 230));
    painter.end();

    // The two reds make the dominant hue; the dark blue is too dark to count.
    const ArtworkPalette palette = BackgroundArtworkPalette::extract(image);
    expectPalette(palette, bytes(20, 20, 60), bytes(230, 230, 230), bytes(193.8, 46.234, 41.563));
}

TEST(BackgroundArtworkPaletteTest, RedHuesWrapAroundTheWheel)
{
    // Hue bins 23 (60 %) and 1 (40 %) are both neighbours of bin 0, so the
    // dominant colour averages both.
    const ArtworkPalette palette =
        BackgroundArtworkPalette::extract(runs(40, 40, {{qRgb(200, 30, 60), 960}, {qRgb(200, 80, 30), 640}}));
    expectColor(palette.accent, {0.76, 0.76 * 50 / 200, 0.76 * 48 / 200}, "accent");
}

TEST(BackgroundArtworkPaletteTest, TransparentCoverKeepsTheBasePalette)
{
    const QImage clear = uniform(qRgba(0, 0, 0, 0));
    EXPECT_EQ(BackgroundArtworkPalette::extract(clear), ArtworkPaletteExtraction::extract(clear));
    EXPECT_EQ(SolidArtworkColor::extract(clear), AppBrand::electricBlue());
}

TEST(BackgroundArtworkPaletteTest, SaturateMultipliesWithinItsBounds)
{
    struct Case {
        double amount;
        QColor input;
        Rgb expected;
    };
    const std::vector<Case> cases{
        {0.5, QColor(200, 150, 150), bytes(200, 150, 150)}, {2, QColor(200, 150, 150), bytes(200, 100, 100)},
        {4, QColor(200, 150, 150), bytes(200, 0, 0)},       {std::nan(""), QColor(200, 150, 150), bytes(200, 0, 0)},
        {3, QColor(200, 150, 100), bytes(200, 100, 0)},     {20, QColor(200, 190, 180), bytes(200, 120, 40)},
        {4, QColor(90, 90, 90), bytes(90, 90, 90)},
    };
    for (const Case& c : cases) {
        expectColor(BackgroundArtworkPalette::saturate(c.input, c.amount), c.expected, "saturate");
    }
    EXPECT_NEAR(BackgroundArtworkPalette::saturate(QColor(200, 150, 150, 128), 2).alphaF(), 128.0 / 255, 1e-3);
}

TEST(SolidArtworkColorTest, StrongHueIsLiftedToTheBrightnessFloor)
{
    // 48 × 48 is used as it is: 2,304 opaque pixels, so a hue needs 69.
    const QRgb darkRed = qRgb(40, 5, 5);
    const QRgb blue = qRgb(30, 60, 150);
    expectColor(SolidArtworkColor::extract(runs(48, 48, {{blue, 69}, {darkRed, 2304 - 69}})),
                {0.65 * 30 / 150, 0.65 * 60 / 150, 0.65}, "hue");
    // One pixel short: the most frequent cell, at its own brightness.
    expectColor(SolidArtworkColor::extract(runs(48, 48, {{blue, 68}, {darkRed, 2304 - 68}})), bytes(40, 5, 5), "cell");
}

TEST(SolidArtworkColorTest, LargeCoverIsReducedBeforeCounting)
{
    QImage image(96, 96, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 48, 96, QColor(240, 200, 40));
    painter.fillRect(48, 0, 48, 96, QColor(128, 128, 128));
    painter.end();
    expectColor(SolidArtworkColor::extract(image), bytes(240, 200, 40), "bright hue kept");
}

TEST(SolidArtworkColorTest, MissingCoverGivesTheBrandColour)
{
    EXPECT_EQ(SolidArtworkColor::extract(std::nullopt), AppBrand::electricBlue());
    EXPECT_EQ(SolidArtworkColor::extract(QImage()), AppBrand::electricBlue());
}

TEST(SolidArtworkColorTest, DimmedDarkensByTheClampedAmount)
{
    expectColor(SolidArtworkColor::dimmed(Qt::white, 0.15), grey(0.85), "0.15");
    expectColor(SolidArtworkColor::dimmed(Qt::white, 2), grey(0), "2");
    expectColor(SolidArtworkColor::dimmed(Qt::white, std::nan("")), grey(0.85), "nan");
    expectColor(SolidArtworkColor::dimmed(Qt::white, -1), grey(1), "-1");
    expectColor(SolidArtworkColor::dimmed(QColor(200, 100, 50, 40), 0.5), bytes(100, 50, 25), "opaque");
}

// An indexed image handed over as it is gives what its 32-bit form gives,
// also where its pixels point past the colour table.
TEST(SolidArtworkColorTest, AnIndexedImageCountsAsItsConvertedForm)
{
    // Four rows of blue over dark red, reduced to two of 48: 96 pixels, past
    // the 3 % a hue needs.
    QImage twoColours(96, 96, QImage::Format_Indexed8);
    twoColours.setColorTable({qRgb(30, 60, 150), qRgb(40, 5, 5)});
    twoColours.fill(1);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 96; ++x) {
            twoColours.setPixel(x, y, 0);
        }
    }
    QImage seeThrough = twoColours;
    seeThrough.setColorTable({qRgb(30, 60, 150), qRgba(40, 5, 5, 0)});
    const struct {
        const char* what;
        QImage image;
    } cases[] = {
        {"a short palette", QImage::fromData(test::shortPaletteBitmap())},
        {"a full palette", twoColours},
        {"a palette with a clear entry", seeThrough},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.image.format(), QImage::Format_Indexed8);
        const QImage::Format wide = c.image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        EXPECT_EQ(SolidArtworkColor::extract(c.image), SolidArtworkColor::extract(c.image.convertToFormat(wide)));
    }
    expectColor(SolidArtworkColor::extract(twoColours), {0.65 * 30 / 150, 0.65 * 60 / 150, 0.65}, "full palette");
    expectColor(SolidArtworkColor::extract(seeThrough), {0.65 * 30 / 150, 0.65 * 60 / 150, 0.65}, "clear entry");
}

// Pixels that point past a short palette once made smooth scaling read heap
// memory; every decoded cover is 32-bit, so the colours are the same each
// time and come from nothing but the file.
TEST(CoverDecodingTest, AShortPaletteCoverGivesTheSameColoursEveryTime)
{
    const QByteArray bytes = test::shortPaletteBitmap();
    ASSERT_EQ(bytes.size(), 126);
    const QImage raw = QImage::fromData(bytes);
    ASSERT_EQ(raw.format(), QImage::Format_Indexed8) << "the fixture keeps its shape";
    ASSERT_EQ(raw.colorCount(), 2);

    std::optional<QColor> firstSolid;
    std::optional<ArtworkPalette> firstPalette;
    std::optional<ArtworkPalette> firstBackground;
    for (int run = 0; run < 8; ++run) {
        const std::optional<QImage> cover = CoverImage::decode(bytes);
        ASSERT_TRUE(cover);
        EXPECT_EQ(cover->format(), QImage::Format_RGB32) << run;
        EXPECT_EQ(cover->size(), QSize(8, 8));
        EXPECT_EQ(cover->pixel(0, 7), qRgb(0x20, 0x40, 0xe0)) << "index 0, bottom-up";
        EXPECT_EQ(cover->pixel(2, 7), qRgb(0, 0, 0)) << "an index past the palette is opaque black";
        const QColor solid = SolidArtworkColor::extract(cover);
        const ArtworkPalette palette = ArtworkPaletteExtraction::extract(*cover);
        const ArtworkPalette background = BackgroundArtworkPalette::extract(*cover);
        if (!firstSolid) {
            firstSolid = solid;
            firstPalette = palette;
            firstBackground = background;
        }
        EXPECT_EQ(solid, *firstSolid) << run;
        EXPECT_EQ(palette, *firstPalette) << run;
        EXPECT_EQ(background, *firstBackground) << run;
    }
}

TEST(CoverDecodingTest, CoversComeOutIn32Bits)
{
    auto encoded = [](QImage image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    QImage translucent(4, 4, QImage::Format_ARGB32);
    translucent.fill(qRgba(200, 100, 50, 128));
    QImage grey(4, 4, QImage::Format_Grayscale8);
    grey.fill(90);
    QImage indexedAlpha(4, 4, QImage::Format_Indexed8);
    indexedAlpha.setColorTable({qRgba(0, 0, 255, 0), qRgba(255, 0, 0, 255)});
    indexedAlpha.fill(1);
    const struct {
        const char* name;
        QByteArray bytes;
        QImage::Format format;
    } cases[] = {
        {"translucent PNG", encoded(translucent, "PNG"), QImage::Format_ARGB32_Premultiplied},
        {"grey PNG", encoded(grey, "PNG"), QImage::Format_RGB32},
        {"indexed PNG with alpha", encoded(indexedAlpha, "PNG"), QImage::Format_ARGB32_Premultiplied},
        {"JPEG", encoded(grey.convertToFormat(QImage::Format_RGB32), "JPEG"), QImage::Format_RGB32},
    };
    for (const auto& c : cases) {
        const std::optional<QImage> cover = CoverImage::decode(c.bytes);
        ASSERT_TRUE(cover) << c.name;
        EXPECT_EQ(cover->format(), c.format) << c.name;
        EXPECT_EQ(cover->size(), QSize(4, 4)) << c.name;
    }
    EXPECT_FALSE(CoverImage::decode({}));
    EXPECT_FALSE(CoverImage::decode("not an image"));
}
