/*
 * Paints the glass background into images and samples pixels for its three looks: flat onyx under
 * reduced transparency, nothing at all for plain glass, and a vertical tint gradient for dynamic
 * glass. The static paint is called directly for these, and a real widget is rendered to show that
 * it follows a changed accessibility setting.
 */
#include "cinema/WidgetGlassBackground.h"

#include "core/AppBrand.h"
#include "support/FixedAccessibility.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::FixedAccessibility;

namespace {

QImage draw(bool dynamic, QColor tint, bool reduceTransparency)
{
    QImage image(100, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    WidgetGlassBackground::paint(painter, image.size(), dynamic, tint, reduceTransparency);
    return image;
}

} // namespace

TEST(WidgetGlassBackgroundTest, ReduceTransparencyDrawsOnlyOnyx)
{
    for (bool dynamic : {false, true}) {
        const QImage image = draw(dynamic, Qt::red, true);
        for (const QPoint p : {QPoint(0, 0), QPoint(50, 100), QPoint(99, 199)}) {
            // rgb() carries full alpha, so this also checks that the fill is opaque and the red
            // tint leaves no trace.
            EXPECT_EQ(image.pixel(p), AppBrand::onyxBlack().rgb()) << dynamic;
        }
    }
}

TEST(WidgetGlassBackgroundTest, PlainGlassIsClear)
{
    const QImage image = draw(false, Qt::red, false);
    for (int y = 0; y < image.height(); y += 10) {
        EXPECT_EQ(qAlpha(image.pixel(50, y)), 0) << y;
    }
}

TEST(WidgetGlassBackgroundTest, DynamicGlassFadesTheTintFromTopToBottom)
{
    const QImage image = draw(true, QColor(200, 40, 10), false);
    struct Stop {
        double location;
        double opacity;
    };
    for (const Stop& stop : {Stop{0, 1}, Stop{0.38, 0.98}, Stop{0.65, 0.55}, Stop{1, 0.08}}) {
        // Location 0.38 gives row 76; location 1 would give 200, one past the end, hence the cap
        // at 199.
        const int y = std::min(int(stop.location * 200), 199);
        // At opacity 0.08 a red of 200 is stored as about 16, so the full value has to be
        // recovered, and so few stored levels need the tolerance of 8.
        const QRgb pixel = qUnpremultiply(image.pixel(50, y));
        EXPECT_NEAR(qAlpha(pixel), stop.opacity * 255, 4) << stop.location;
        EXPECT_NEAR(qRed(pixel), 200, 8) << stop.location;
    }
    // The gradient runs vertically only.
    EXPECT_EQ(image.pixel(0, 120), image.pixel(99, 120));
}

TEST(WidgetGlassBackgroundTest, WidgetFollowsTheAccessibilitySetting)
{
    FixedAccessibility accessibility;
    WidgetGlassBackground glass(nullptr, &accessibility);
    glass.resize(80, 60);
    glass.setDynamic(true);
    glass.setTint(QColor(0, 200, 0));
    EXPECT_TRUE(glass.testAttribute(Qt::WA_TransparentForMouseEvents));

    const auto grab = [&] {
        QImage image(glass.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        glass.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // The top row is fully opaque, so the premultiplied green is still 200.
    EXPECT_EQ(qGreen(grab().pixel(40, 0)), 200);
    accessibility.setReduceTransparency(true);
    EXPECT_EQ(grab().pixel(40, 59), AppBrand::onyxBlack().rgb());
}
