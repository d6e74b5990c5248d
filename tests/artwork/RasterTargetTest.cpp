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
