/*
 * Checks the brand colours and palette, then draws the logo and the tray icon into images and
 * reads single pixels back. Logo points are written in one bubble's own coordinates, and
 * bubblePoint() carries them to image pixels, so the same eyes, mouth and body points serve both
 * bubbles at different sizes. Alpha then tells ink from cut-out. The tray icon test also changes
 * the application's palette, which the tests share, and puts it back at its end.
 */
#include "core/AppBrand.h"
#include "support/ViewShots.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTransform>

#include <gtest/gtest.h>

using namespace vt;

TEST(AppBrandTest, ColoursAndPalette)
{
    struct Case {
        const QColor& colour;
        int r, g, b;
    };
    for (const Case& c : {Case{AppBrand::electricBlue(), 0, 111, 255}, Case{AppBrand::iceBlue(), 211, 230, 255},
                          Case{AppBrand::deepCobalt(), 0, 54, 125}, Case{AppBrand::onyxBlack(), 17, 17, 17}}) {
        EXPECT_EQ(c.colour.spec(), QColor::Rgb);
        EXPECT_EQ(c.colour.rgba(), qRgba(c.r, c.g, c.b, 255));
    }
    EXPECT_EQ(AppBrand::palette().primary, AppBrand::deepCobalt());
    EXPECT_EQ(AppBrand::palette().secondary, AppBrand::electricBlue());
    EXPECT_EQ(AppBrand::palette().accent, AppBrand::iceBlue());
    // Made once and shared.
    EXPECT_EQ(&AppBrand::palette(), &AppBrand::palette());
}

namespace {

// A point of the first (left) or second bubble, in the image's pixels.
QPointF bubblePoint(bool second, QPointF bubble, QSizeF imageSize)
{
    // QTransform puts each new step before the earlier ones, so a point meets them from the bottom
    // up: moved by (-46, -70), tilted, moved to the bubble's place, then scaled from the 224 by
    // 174 layout. The mouth at (46, 70) is the pivot, so the tilt leaves it alone: it lands on
    // (58, 82) at full size and near (5.7, 8.0) in a 22 by 17 image.
    QTransform t;
    t.scale(imageSize.width() / 224, imageSize.height() / 174);
    t.translate(second ? 163 : 58, 82);
    t.rotate(second ? 6 : -6);
    t.translate(-46, -70);
    return t.map(bubble);
}

int alphaAt(const QImage& image, QPointF p)
{
    return qAlpha(image.pixel(int(p.x()), int(p.y())));
}

QImage logoImage(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; cleared first, an alpha of 0 later means that nothing
    // was painted there.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    EXPECT_TRUE(AppBrand::drawLogo(&painter, QRectF(QPointF(0, 0), QSizeF(size))));
    return image;
}

} // namespace

TEST(AppBrandTest, LogoHasOpaqueBubblesWithClearFaces)
{
    const QPointF eyes[] = {{32, 37}, {60, 37}};
    const QPointF mouth(46, 70);
    const QPointF body[] = {{80, 60}, {12, 60}, {46, 12}, {46, 86}};
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "second bubble" : "first bubble");
        const QImage large = logoImage({224, 174});
        test::saveViewShot(large, QStringLiteral("logo-224"));
        for (QPointF p : body) {
            EXPECT_EQ(alphaAt(large, bubblePoint(second, p, large.size())), 255);
        }
        for (QPointF p : eyes) {
            EXPECT_EQ(alphaAt(large, bubblePoint(second, p, large.size())), 0);
        }
        EXPECT_EQ(alphaAt(large, bubblePoint(second, mouth, large.size())), 0);
        // Outside both bubbles nothing is drawn.
        EXPECT_EQ(alphaAt(large, QPointF(112, 2)), 0);

        // At the tray's size each cut-out still shows clearly through the ink.
        const QImage small = logoImage(AppBrand::menuBarImageSize);
        test::saveViewShot(small.scaled(220, 170), QStringLiteral("logo-22"));
        // At a width of 22 one pixel spans about ten layout units and can mix ink with cut-out, so
        // the limits here are 230 and 140 instead of the exact 255 and 0.
        EXPECT_GE(alphaAt(small, bubblePoint(second, {80, 60}, small.size())), 230);
        for (QPointF p : eyes) {
            EXPECT_LE(alphaAt(small, bubblePoint(second, p, small.size())), 140);
        }
        EXPECT_LE(alphaAt(small, bubblePoint(second, mouth, small.size())), 140);
    }
}

TEST(AppBrandTest, LogoMapsFromTheRectanglesOwnOrigin)
{
    QImage image(300, 250, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    AppBrand::drawLogo(&painter, QRectF(50, 60, 224, 174));
    painter.end();
    // The offset is added after bubblePoint() has mapped the point, as the rectangle has the
    // layout's own size and needs no scaling.
    EXPECT_EQ(alphaAt(image, bubblePoint(false, {80, 60}, {224, 174}) + QPointF(50, 60)), 255);
    EXPECT_EQ(alphaAt(image, bubblePoint(false, {32, 37}, {224, 174}) + QPointF(50, 60)), 0);
    EXPECT_EQ(alphaAt(image, QPointF(20, 20)), 0);
}

TEST(AppBrandTest, LogoNeedsAnActivePainter)
{
    EXPECT_FALSE(AppBrand::drawLogo(nullptr, QRectF(0, 0, 22, 17)));
    // A painter made without a device is not active until begin() is called.
    QPainter inactive;
    EXPECT_FALSE(AppBrand::drawLogo(&inactive, QRectF(0, 0, 22, 17)));
}

TEST(AppBrandTest, TrayIconIsAMaskInTheWindowTextColour)
{
    const QIcon icon = AppBrand::menuBarImage();
    EXPECT_TRUE(icon.isMask());
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, QColor(250, 10, 10));
    // The icon already exists when the palette changes, so the ink matches below only if the
    // colour is looked up at painting time.
    QApplication::setPalette(palette);

    // Painted over an opaque backdrop, the faces show the backdrop, not a hole.
    QImage canvas(224, 174, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor(0, 200, 0));
    QPainter painter(&canvas);
    icon.paint(&painter, canvas.rect());
    painter.end();
    const QColor ink = canvas.pixelColor(bubblePoint(false, {80, 60}, {224, 174}).toPoint());
    EXPECT_EQ(ink, QColor(250, 10, 10));
    EXPECT_EQ(canvas.pixelColor(bubblePoint(false, {32, 37}, {224, 174}).toPoint()), QColor(0, 200, 0));

    const QImage pixmap = icon.pixmap(AppBrand::menuBarImageSize).toImage();
    EXPECT_EQ(pixmap.size(), AppBrand::menuBarImageSize);
    // The checks above are EXPECTs, which carry on after a failure, so the palette is put back for
    // later tests either way.
    QApplication::setPalette(QPalette());
}
