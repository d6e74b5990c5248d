#include "lyricview/LyricRowBlur.h"

#include "raster/GaussianBlur.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vt;

namespace {

// A clear picture with white ink in `ink`, as a row image holds it.
QImage picture(QSize size, const QRectF& ink)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(ink);
    return image;
}

} // namespace

TEST(LyricRowBlur, FindsTheInk)
{
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    EXPECT_TRUE(LyricRowBlur::ink(image).isNull()) << "nothing inked";
    image.setPixel(7, 4, qRgba(255, 255, 255, 255));
    image.setPixel(30, 20, qRgba(1, 1, 1, 1));
    EXPECT_EQ(LyricRowBlur::ink(image), QRect(QPoint(7, 4), QPoint(30, 20)));
}

TEST(LyricRowBlur, BlurringAroundTheInkGivesTheWholePicturesBlur)
{
    // Ink in the middle, against an edge, in a corner, over the whole
    // picture, and none: at every reach, the part kept is pixel for pixel
    // what blurring the whole picture gives there, and past it that blur is
    // clear.
    const QSize size(120, 60);
    const QRectF inks[] = {
        {40, 20, 30, 15}, {-10, 18, 40, 20}, {95, 40, 40, 30}, {-5, -5, 130, 70}, {},
    };
    for (const QRectF& ink : inks) {
        for (const double deviation : {0.25, 1.0, 2.0, 4.0}) {
            const QImage sharp = picture(size, ink);
            GaussianBlur blur(deviation);
            QImage whole = sharp.copy();
            blur.apply(whole);
            // The variant's buffer held another picture before; past the
            // part it keeps, the whole picture's blur is clear.
            const QRect part = LyricRowBlur::reachedBy(sharp, LyricRowBlur::ink(sharp), blur);
            if (part.isEmpty()) {
                EXPECT_EQ(whole, sharp) << "nothing to blur";
                continue;
            }
            QImage variant = picture(part.size(), QRectF(0, 0, 120, 60));
            LyricRowBlur::blurPart(variant, sharp, part, blur);
            EXPECT_EQ(variant, whole.copy(part)) << ink.x() << "," << ink.y() << " at " << deviation;
            QImage outside = whole;
            {
                QPainter painter(&outside);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.fillRect(part, Qt::transparent);
            }
            QImage clear(size, QImage::Format_ARGB32_Premultiplied);
            clear.fill(Qt::transparent);
            EXPECT_EQ(outside, clear) << "clear past the part";
        }
    }
}
