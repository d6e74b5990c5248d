#include "raster/RasterTarget.h"
#include "support/TestImages.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace vt;

namespace {

QImage tile(QSize size, quint32 seed)
{
    return test::randomPremultiplied(size, seed);
}

// A wider tile whose rows run clear, then opaque, then mixed, so that every
// width of step the lay takes meets each kind of run and a ragged end.
QImage runs(QSize size, quint32 seed)
{
    QImage image = tile(size, seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int clear = (y * 5) % 17;
        for (int x = 0; x < clear; ++x) {
            row[x] = 0;
        }
        for (int x = clear; x < std::min(clear + 9 + y, size.width()); ++x) {
            row[x] |= 0xff000000u;
            row[x] = qPremultiply(row[x]);
        }
    }
    return image;
}

} // namespace

// The window's rounded corners are cut out with their outline laid over,
// and the views' cached pictures laid, in one pass over the pixels: the
// painter's own pixels, on an opaque window and on a translucent one, also
// where the region cuts the tiles.
TEST(RasterTarget, CutAndLayGiveThePaintersPixels)
{
    const QImage erase = tile(QSize(13, 11), 1);
    const QImage over = tile(QSize(13, 11), 2);
    const QImage wide = runs(QSize(45, 15), 4);
    const QPoint at(5, 4);
    struct Case {
        const char* name;
        std::function<void(QPainter&)> painted;
        std::function<void(const RasterTarget&)> direct;
    };
    const Case cases[] = {
        {"cut and lay",
         [&](QPainter& painter) {
             painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
             painter.drawImage(at, erase);
             painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
             painter.drawImage(at, over);
         },
         [&](const RasterTarget& target) { target.cutAndLay(at, erase, over); }},
        {"lay", [&](QPainter& painter) { painter.drawImage(at, over); },
         [&](const RasterTarget& target) { target.lay(at, over); }},
        {"lay in runs", [&](QPainter& painter) { painter.drawImage(QPoint(1, 2), wide); },
         [&](const RasterTarget& target) { target.lay(QPoint(1, 2), wide); }},
    };
    for (const Case& c : cases) {
        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            for (const QRegion& region : {QRegion(0, 0, 50, 20), QRegion(8, 0, 4, 20) + QRegion(0, 12, 50, 3)}) {
                QImage ground = tile(QSize(50, 20), 3).convertToFormat(format);
                QImage expected = ground;
                {
                    QPainter painter(&expected);
                    painter.setClipRegion(region);
                    c.painted(painter);
                }
                c.direct(RasterTarget{&ground, QPoint(0, 0), region});
                EXPECT_EQ(ground, expected)
                    << c.name << ", format " << int(format) << ", " << region.rectCount() << " rectangles";
            }
        }
    }
}

// An image drawn with smooth transforms where it lands on whole device
// pixels at its own size is copied, not resampled: the pixels the painter's
// smooth drawing gives, with and without opacity and through a translation;
// stretched, or at two device pixels a pixel, it is the painter's own
// drawing, which differs from a copy there.
TEST(RasterTarget, DrawnAtWholePixelsTheImageLooksAsSmoothlyDrawn)
{
    const QImage over = tile(QSize(37, 23), 7);
    struct Case {
        QPointF at;
        QPointF translate;
        double opacity;
        qreal ratio;
        // Into a rectangle of this size, where one is given.
        QSizeF into;
    };
    const Case cases[] = {
        {{5, 9}, {0, 0}, 1, 1, {}},       {{-4, 3}, {0, 0}, 0.45, 1, {}},     {{2.5, 3}, {0.5, 0}, 0.7, 1, {}},
        {{3.25, 7.5}, {0, 0}, 1, 1, {}},  {{6, 2}, {0.3, 0.1}, 0.8, 1, {}},   {{4, 6}, {0, 0}, 0.6, 2, {}},
        {{1.5, 2.5}, {0, 0}, 1, 2, {}},   {{7, 4}, {0, 0}, 0.9, 1, {37, 23}}, {{7, 4}, {0, 0}, 1, 1, {52, 30}},
        {{3, 5}, {0, 0}, 1, 2, {37, 23}},
    };
    for (const Case& c : cases) {
        const auto draw = [&](bool helper) {
            QImage target(QSize(80, 60) * c.ratio, QImage::Format_ARGB32_Premultiplied);
            target.setDevicePixelRatio(c.ratio);
            target.fill(QColor(30, 60, 90, 200));
            QPainter painter(&target);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.translate(c.translate);
            painter.setOpacity(c.opacity);
            const QRectF into(c.at, c.into);
            if (helper && c.into.isEmpty()) {
                drawImageAt(painter, c.at, over);
            } else if (helper) {
                drawImageAt(painter, into, over);
            } else if (c.into.isEmpty()) {
                painter.drawImage(c.at, over);
            } else {
                painter.drawImage(into, over);
            }
            EXPECT_TRUE(painter.testRenderHint(QPainter::SmoothPixmapTransform));
            return target;
        };
        EXPECT_EQ(draw(true), draw(false))
            << "at " << c.at.x() << ", " << c.at.y() << " moved " << c.translate.x() << ", " << c.translate.y()
            << " ratio " << c.ratio << " into " << c.into.width() << " x " << c.into.height();
    }
}
