#include "raster/FadedLay.h"

#include "raster/RasterTarget.h"
#include "support/ImageDifference.h"
#include "support/TestImages.h"
#include "support/WideLoopSwitch.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vt;

// A kept picture laid at an opacity gives the painter's pixels, over an
// opaque and a translucent store, cut to a part of the picture and to the
// store's region; the wide loop and its portable twin give the same
// pixels.
TEST(FadedLayTest, GivesThePaintersPixelsAtEveryOpacity)
{
    const QImage over = test::randomPremultiplied(QSize(37, 21), 3);
    const QRect part(4, 2, 30, 17);
    const QRect allowed(0, 0, 40, 22);
    for (const QColor& under : {QColor(30, 60, 90), QColor(200, 10, 90, 120), QColor(Qt::transparent)}) {
        for (const qreal opacity : {0.0, 0.004, 0.13, 0.5, 0.62, 0.72, 0.999, 1.0}) {
            QImage store(48, 30, QImage::Format_ARGB32_Premultiplied);
            store.fill(under);
            QImage painted = store;
            {
                QPainter painter(&painted);
                painter.setClipRect(allowed);
                painter.setOpacity(opacity);
                painter.drawImage(QPoint(7, 5) + part.topLeft(), over, part);
            }
            const auto [laid, portable] = test::wideAndPortable([&] {
                QImage laid = store;
                laid.detach();
                FadedLay::lay(RasterTarget{&laid, QPoint(), QRegion(allowed)}, QPoint(7, 5), over, part, opacity);
                return laid;
            });
            EXPECT_LE(test::largestDifference(laid, painted), 1)
                << "opacity " << opacity << " over alpha " << under.alpha();
            EXPECT_EQ(laid, portable) << "opacity " << opacity << " over alpha " << under.alpha();
        }
    }
}
