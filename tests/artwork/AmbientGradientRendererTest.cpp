/*
 * Paints ambient backgrounds and checks them against worked formulas, against the same fields
 * painted by Qt and by sampling single pixels. The geometry tests call field() and sway()
 * directly. The picture tests fill an AmbientState, whose looks, fade and phase origin decide the
 * picture, and pass it with a time to render() or, through the helper paint(), to a painter. Time
 * is an argument and not read from a clock, so pictures of different moments can be compared.
 * Tolerances of a few levels leave room for dither and rounding.
 */
#include "artwork/AmbientGradientRenderer.h"
#include "artwork/BlurredArtworkTexture.h"

#include "support/ImageDifference.h"

#include <QPainter>
#include <QRadialGradient>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vt;

namespace {

const QSize area(640, 440);

QImage paint(AmbientGradientRenderer& renderer, const AmbientState& state, double time)
{
    QImage out(area, QImage::Format_RGB32);
    // Magenta marks whatever the renderer leaves unpainted: its blue of 255 stands out against the
    // palette from colours(), which has no blue at all.
    out.fill(Qt::magenta);
    QPainter painter(&out);
    renderer.paint(painter, area, state, time);
    return out;
}

QImage solid(QColor colour)
{
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

ArtworkPalette colours()
{
    return {QColor(0, 0, 0), QColor(255, 0, 0), QColor(0, 255, 0)};
}

QRgb at(const QImage& image, double x, double y)
{
    // The clamp keeps a fraction of 1 inside the image: 1.0 × 640 would be column 640, one past
    // the last, and becomes 639.
    return image.pixel(std::clamp(int(x * image.width()), 0, image.width() - 1),
                       std::clamp(int(y * image.height()), 0, image.height() - 1));
}

// The fields as radial gradients painted by Qt, at the renderer's small size.
QImage paintedByQt(const QSize& size, const AmbientState& state, double time)
{
    QImage out(SoftImage::renderedSize(size), QImage::Format_RGB32);
    QPainter painter(&out);
    // Lets the drawing below use full-size coordinates. Each axis has its own factor because the
    // small size is in whole pixels: 1917 / 4 is 479.25, so the two factors can differ slightly.
    painter.scale(double(out.width()) / size.width(), double(out.height()) / size.height());
    const QSizeF area(size);
    const QRectF bounds(QPointF(0, 0), area);
    const AmbientLook& look = state.look;
    painter.fillRect(bounds, look.palette.primary);
    const auto alpha = [](QColor c, double a) {
        c.setAlphaF(float(a));
        return c;
    };
    const auto fill = [&](int k, const QGradientStops& stops) {
        // field() gives the centre as fractions of the area and the radius in full-size pixels, so
        // only the centre is multiplied here. Both pictures take their positions from field(), so
        // the comparison tests the blending; the sine table test pins the positions.
        const auto f = AmbientGradientRenderer::field(k, area, state.phaseOrigin, time, state.reducedMotion);
        QRadialGradient gradient(QPointF(f.x * area.width(), f.y * area.height()), f.radius);
        gradient.setStops(stops);
        painter.fillRect(bounds, gradient);
    };
    // Fields 0 and 2 share the secondary colour, with the accent between them, so field 2 covers
    // part of field 1. The order matters because each layer blends over the ones before.
    const QColor colours[3] = {look.palette.secondary, look.palette.accent, look.palette.secondary};
    for (int k = 0; k < 3; ++k) {
        const QColor& c = colours[k];
        // Past the last stop a radial gradient goes on with that stop's colour, here fully
        // transparent, so a field ends at its radius.
        fill(k, {{0, alpha(c, 0.94)}, {0.34, alpha(c, 0.82)}, {0.7, alpha(c, 0.3)}, {1, alpha(c, 0)}});
    }
    // Clear up to a sixth of the radius, then darker towards the rim. Beyond the rim the last stop
    // goes on, so far corners get the full 14 % of the intensity: at 0.5 that is an alpha of 0.07.
    fill(3, {{0, alpha(Qt::black, 0)}, {1.0 / 6, alpha(Qt::black, 0)}, {1, alpha(Qt::black, look.intensity * 0.14)}});
    painter.fillRect(bounds, alpha(Qt::black, look.intensity * 0.02));
    return out;
}

} // namespace

TEST(AmbientGradientRendererTest, FieldsFollowTheirSineTableThroughOneCycle)
{
    const QSizeF size(640, 440);
    const double origin = 812345.25;
    const double time = 3.7;
    // Origin and time are added before the factor, so the origin only shifts the phase. At 0.38
    // radians a second one cycle lasts 2π / 0.38, about 16.5 seconds.
    const double t = (origin + time) * 0.38;
    const auto f0 = AmbientGradientRenderer::field(0, size, origin, time, false);
    EXPECT_NEAR(f0.x, 0.2 + 0.3 * std::sin(t + 0.3), 1e-9);
    EXPECT_NEAR(f0.y, 0.25 + 0.28 * std::sin(t + 1.7), 1e-9);
    EXPECT_NEAR(f0.radius, 640 * (0.76 + 0.12 * std::sin(t + 1.1)), 1e-6);
    const auto f2 = AmbientGradientRenderer::field(2, size, origin, time, false);
    EXPECT_NEAR(f2.x, 0.53 + 0.36 * std::sin(t + 4.3), 1e-9);
    EXPECT_NEAR(f2.radius, 640 * (0.62 + 0.16 * std::sin(t + 3)), 1e-6);
    const auto f3 = AmbientGradientRenderer::field(3, size, origin, time, false);
    EXPECT_NEAR(f3.y, 0.52 + 0.2 * std::sin(t + 2.7), 1e-9);
    EXPECT_NEAR(f3.radius, 640 * 0.96, 1e-9);

    // One period later every field is back where it was.
    for (int k = 0; k < 4; ++k) {
        const auto a = AmbientGradientRenderer::field(k, size, origin, time, false);
        const auto b =
            AmbientGradientRenderer::field(k, size, origin, time + AmbientGradientRenderer::fieldPeriod, false);
        EXPECT_NEAR(a.x, b.x, 1e-6) << k;
        EXPECT_NEAR(a.y, b.y, 1e-6) << k;
    }
    // Different origins start at different phases.
    EXPECT_NE(AmbientGradientRenderer::field(0, size, 1000, 0, false).x,
              AmbientGradientRenderer::field(0, size, 1001.5, 0, false).x);
}

TEST(AmbientGradientRendererTest, ReducedMotionLeavesEverySineOut)
{
    // Taller than wide, to show that the radius follows the longer side: field 0 gets 500 × 0.76 =
    // 380, not 300 × 0.76 = 228.
    const QSizeF size(300, 500);
    struct Case {
        int k;
        double x, y, factor;
    };
    for (const Case& c :
         {Case{0, 0.2, 0.25, 0.76}, Case{1, 0.8, 0.73, 0.72}, Case{2, 0.53, 0.82, 0.62}, Case{3, 0.54, 0.52, 0.96}}) {
        for (double time : {0.0, 5.0, 11.0}) {
            const auto f = AmbientGradientRenderer::field(c.k, size, 12345, time, true);
            EXPECT_DOUBLE_EQ(f.x, c.x) << c.k;
            EXPECT_DOUBLE_EQ(f.y, c.y) << c.k;
            EXPECT_DOUBLE_EQ(f.radius, 500 * c.factor) << c.k;
        }
    }
    // Six seconds is where the sideways sway and the tilt would be at their largest, so zeros here
    // show that the motion is really off.
    const auto still = AmbientGradientRenderer::sway(size, 6, true);
    EXPECT_EQ(still.dx, 0);
    EXPECT_EQ(still.dy, 0);
    EXPECT_EQ(still.angle, 0);
}

TEST(AmbientGradientRendererTest, CoverSwaysThroughOneTurnIn24Seconds)
{
    const QSizeF size(640, 440);
    const auto start = AmbientGradientRenderer::sway(size, 0, false);
    EXPECT_NEAR(start.dx, 0, 1e-9);
    EXPECT_NEAR(start.dy, 440 * 0.07, 1e-9);
    EXPECT_NEAR(start.angle, 0, 1e-9);
    // A quarter of the 24 second turn: the offset has gone from 30.8 pixels in y (440 × 0.07) to
    // 44.8 in x (640 × 0.07), and the tilt stands at 0.1. Thirty seconds is this same point one
    // turn later.
    const auto quarter = AmbientGradientRenderer::sway(size, 6, false);
    EXPECT_NEAR(quarter.dx, 640 * 0.07, 1e-9);
    EXPECT_NEAR(quarter.dy, 0, 1e-9);
    EXPECT_NEAR(quarter.angle, 0.1, 1e-9);
    const auto again = AmbientGradientRenderer::sway(size, 30, false);
    EXPECT_NEAR(again.dx, quarter.dx, 1e-9);
}

TEST(AmbientGradientRendererTest, FieldsShowTheirColoursOverTheBaseColour)
{
    AmbientGradientRenderer renderer;
    AmbientState state;
    state.look.palette = colours();
    state.look.intensity = 1;
    // Without motion the fields stand at their resting places, so the points sampled below are
    // their exact centres.
    state.reducedMotion = true;
    const QImage image = paint(renderer, state, 0);
    // Field 0 (secondary, red) sits at (0.2, 0.25); field 1 (accent, green)
    // at (0.8, 0.73), partly under field 2 (secondary again).
    const QRgb red = at(image, 0.2, 0.25);
    EXPECT_GT(qRed(red), 180);
    EXPECT_GT(qRed(red), qGreen(red) + 80);
    const QRgb green = at(image, 0.8, 0.73);
    // Field 2 lies over this point with an alpha of about two thirds, so green need not outweigh
    // red here; it is compared with the green at the other point instead.
    EXPECT_GT(qGreen(green), qGreen(red) + 40);
    EXPECT_EQ(qBlue(red), 0);
    // Nothing of the magenta underneath shows anywhere, corners included.
    for (const QPoint p : {QPoint(0, 0), QPoint(639, 0), QPoint(0, 439), QPoint(639, 439)}) {
        const QRgb pixel = image.pixel(p);
        EXPECT_LT(qBlue(pixel), 8) << p.x() << "," << p.y();
    }
}

TEST(AmbientGradientRendererTest, FieldsMatchRadialGradientsPaintedByQt)
{
    const ArtworkPalette palettes[] = {colours(),
                                       {QColor(18, 24, 60), QColor(230, 120, 40), QColor(90, 200, 255)},
                                       {QColor(250, 250, 250), QColor(10, 10, 10), QColor(128, 0, 128)}};
    AmbientGradientRenderer renderer;
    for (const ArtworkPalette& palette : palettes) {
        for (const auto& [size, time, intensity] :
             {std::tuple{area, 0.0, 1.0}, std::tuple{area, 7.3, 0.5}, std::tuple{QSize(220, 220), 2.0, 1.0},
              std::tuple{QSize(1917, 1003), 11.0, 0.8}}) {
            AmbientState state;
            state.look.palette = palette;
            state.look.intensity = intensity;
            state.phaseOrigin = 40;
            // A reference into the renderer's own image, which the next render() paints over, so
            // it is compared before the loop goes on.
            const QImage& ours = renderer.render(size, state, time);
            const QImage theirs = paintedByQt(size, state, time);
            ASSERT_EQ(ours.size(), theirs.size());
            // Qt rounds each of the five layers to whole levels, the renderer
            // only the result.
            EXPECT_LE(test::largestDifference(ours, theirs), 4)
                << size.width() << "x" << size.height() << " at " << time;
        }
    }
}

TEST(AmbientGradientRendererTest, FieldsMoveWithTime)
{
    AmbientGradientRenderer renderer;
    AmbientState state;
    state.look.palette = colours();
    state.look.intensity = 1;
    state.phaseOrigin = 100;
    const QImage a = paint(renderer, state, 0);
    const QImage b = paint(renderer, state, 4);
    const QImage c = paint(renderer, state, AmbientGradientRenderer::fieldPeriod);
    EXPECT_NE(a, b);
    // A whole period later the picture is the same, give or take rounding.
    int largest = 0;
    for (int y = 0; y < area.height(); y += 20) {
        for (int x = 0; x < area.width(); x += 20) {
            largest = std::max(largest, std::abs(qRed(a.pixel(x, y)) - qRed(c.pixel(x, y))));
        }
    }
    EXPECT_LE(largest, 2);
}

TEST(AmbientGradientRendererTest, CoverHidesTheFieldsAndNeverUncoversACorner)
{
    // Left half red, right half blue, both bright.
    QImage cover(128, 128, QImage::Format_ARGB32_Premultiplied);
    cover.fill(QColor(60, 60, 240));
    {
        QPainter painter(&cover);
        painter.fillRect(0, 0, 64, 128, QColor(240, 60, 60));
    }
    AmbientGradientRenderer renderer;
    AmbientState state;
    state.look.palette = colours();
    state.look.intensity = 1;
    state.look.cover = cover;
    // Sixteen steps cover one full turn of the sway, so the corners are checked with the cover
    // shifted and tilted to both sides.
    for (double time = 0; time < 24; time += 1.5) {
        const QImage image = paint(renderer, state, time);
        EXPECT_GT(qRed(at(image, 0.1, 0.5)), qBlue(at(image, 0.1, 0.5))) << time;
        EXPECT_GT(qBlue(at(image, 0.9, 0.5)), qRed(at(image, 0.9, 0.5))) << time;
        for (const QPoint p : {QPoint(0, 0), QPoint(639, 0), QPoint(0, 439), QPoint(639, 439)}) {
            const QRgb pixel = image.pixel(p);
            EXPECT_GT(std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}), 200)
                << time << " " << p.x() << "," << p.y();
            // No green of the accent field shows through.
            EXPECT_LT(qGreen(pixel), 70) << time;
        }
    }
    // The sway moves the cover: at a quarter turn it stands 7 % of the width
    // to the right, so the red reaches further.
    const QImage start = paint(renderer, state, 0);
    const QImage quarter = paint(renderer, state, 6);
    // The edge between the halves starts at column 320 and moves by 44.8 to about 365, so column
    // 332 (0.52 × 640) changes from the blue side to the red.
    EXPECT_GT(qRed(at(quarter, 0.52, 0.5)), qRed(at(start, 0.52, 0.5)) + 30);
}

TEST(AmbientGradientRendererTest, ShadeDarkensByTheIntensity)
{
    AmbientGradientRenderer renderer;
    AmbientState state;
    state.look.palette = colours();
    state.look.cover = solid(Qt::white);
    state.look.intensity = 0;
    // (The dither adds up to ±2 levels.)
    EXPECT_NEAR(qRed(at(paint(renderer, state, 0), 0.5, 0.5)), 255, 2);
    state.look.intensity = 1;
    // Full intensity takes 2 % off the white at the centre: 255 × 0.98 is about 250.
    EXPECT_NEAR(qRed(at(paint(renderer, state, 0), 0.5, 0.5)), 250, 3);
}

TEST(AmbientGradientRendererTest, ChangeCrossFadesFromThePreviousLook)
{
    AmbientGradientRenderer renderer;
    AmbientState state;
    state.previous.cover = solid(QColor(0, 0, 200));
    state.look.cover = solid(QColor(200, 0, 0));
    for (const auto& [fade, red, blue] :
         {std::tuple{0.0, 0, 200}, std::tuple{0.5, 100, 100}, std::tuple{1.0, 200, 0}}) {
        state.fade = fade;
        const QRgb pixel = at(paint(renderer, state, 0), 0.5, 0.5);
        EXPECT_NEAR(qRed(pixel), red, 3) << fade;
        EXPECT_NEAR(qBlue(pixel), blue, 3) << fade;
    }
}

TEST(AmbientGradientRendererTest, RendersAtAQuarterIntoReusedImages)
{
    AmbientGradientRenderer renderer;
    AmbientState state;
    state.look.palette = colours();
    const QImage& first = renderer.render(area, state, 0);
    EXPECT_EQ(first.size(), QSize(160, 110));
    // constBits() reads the address without detaching the image, which bits() could do. The same
    // address after the second render shows that the pixel memory is kept from frame to frame.
    const uchar* bits = first.constBits();
    renderer.render(area, state, 1);
    EXPECT_EQ(renderer.rendered().constBits(), bits);
}
