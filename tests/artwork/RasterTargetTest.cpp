#include "artwork/RasterTarget.h"

#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>

using namespace vt;

namespace {

// A premultiplied tile of random colours and alphas, with clear and opaque
// pixels among them.
QImage tile(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int pick = random.bounded(6);
            const int alpha = pick == 0 ? 0 : pick == 1 ? 255 : random.bounded(256);
            image.setPixel(x, y,
                           qPremultiply(qRgba(random.bounded(256), random.bounded(256), random.bounded(256), alpha)));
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
    };
    for (const Case& c : cases) {
        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            for (const QRegion& region : {QRegion(0, 0, 30, 20), QRegion(8, 0, 4, 20) + QRegion(0, 12, 30, 3)}) {
                QImage ground = tile(QSize(30, 20), 3).convertToFormat(format);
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
