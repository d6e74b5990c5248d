#include "raster/FadedLay.h"

#include "raster/PackedPixel.h"
#include "raster/RasterTarget.h"
#include "support/ImageDifference.h"
#include "support/TestImages.h"
#include "support/WideLoopSwitch.h"

#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace vt;

// A kept picture laid at an opacity gives the painter's pixels exactly (it
// keeps the opacity in whole 256ths, cut, not rounded), over an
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
            EXPECT_EQ(test::largestDifference(laid, painted), 0)
                << "opacity " << opacity << " over alpha " << under.alpha();
            EXPECT_EQ(laid, portable) << "opacity " << opacity << " over alpha " << under.alpha();
        }
    }
}

// A sweep's soft edge laid straight in gives what the painter gives masking
// the picture with a gradient in DestinationIn and drawing it at an
// opacity, for bands of several widths and places between pixels.
TEST(FadedLayTest, TheSoftEdgeGivesThePaintersPixels)
{
    const QImage over = test::randomPremultiplied(QSize(41, 9), 5);
    const QColor under(30, 60, 90);
    for (const auto& [from, to] : {std::pair{3.3, 17.8}, std::pair{0.0, 41.0}, std::pair{12.5, 13.25},
                                   std::pair{-4.0, 9.6}, std::pair{20.7, 60.2}}) {
        for (const qreal opacity : {1.0, 0.64, 0.2}) {
            const int solid = std::clamp(int(std::floor(from)), 0, over.width());
            const int end = std::clamp(int(std::ceil(to)), solid, over.width());
            const QRect band(solid, 0, end - solid, over.height());
            QImage painted(48, 12, QImage::Format_ARGB32_Premultiplied);
            painted.fill(under);
            QImage laid = painted;
            laid.detach();
            {
                QImage masked(band.size(), QImage::Format_ARGB32_Premultiplied);
                QPainter mask(&masked);
                mask.setCompositionMode(QPainter::CompositionMode_Source);
                mask.drawImage(QPoint(0, 0), over, band);
                mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                QLinearGradient fade(from - solid, 0, to - solid, 0);
                fade.setColorAt(0, Qt::black);
                fade.setColorAt(1, Qt::transparent);
                mask.fillRect(masked.rect(), fade);
                mask.end();
                QPainter painter(&painted);
                painter.setOpacity(opacity);
                painter.drawImage(QPoint(3, 2) + band.topLeft(), masked);
            }
            FadedLay::layFading(RasterTarget{&laid, QPoint(), QRegion(laid.rect())}, QPoint(3, 2), over, band, opacity,
                                from, to);
            EXPECT_LE(test::largestDifference(laid, painted), 1) << from << "–" << to << " at " << opacity;
        }
    }
}

// Laid with a row mask, a picture gives what laying it into a clear layer,
// scaling each of the layer's rows by the mask and laying the layer over the
// store gives, exactly; rows the mask leaves out, or weighs at nothing, stay
// as they were.
TEST(FadedLayTest, AMaskedLayGivesTheMaskedLayersPixels)
{
    const QImage over = test::randomPremultiplied(QSize(37, 21), 7);
    const QRect part(2, 1, 33, 19);
    const QRect allowed(0, 0, 44, 28);
    // The mask covers rows 6 to 23 of the store: a ramp with a clear row
    // and an unmasked stretch.
    std::vector<quint8> weights;
    for (int i = 0; i < 18; ++i) {
        weights.push_back(quint8(i == 3 ? 0 : i > 12 ? 255 : i * 19));
    }
    const FadedLay::RowMask mask{6, weights};
    for (const qreal opacity : {1.0, 0.62, 0.13}) {
        QImage store(48, 30, QImage::Format_ARGB32_Premultiplied);
        store.fill(QColor(30, 60, 90));
        QImage layered = store;
        layered.detach();
        {
            QImage layer(store.size(), QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            FadedLay::lay(RasterTarget{&layer, QPoint(), QRegion(layer.rect())}, QPoint(5, 3), over, part, opacity);
            for (int y = 0; y < layer.height(); ++y) {
                const bool covered = y >= mask.top && y < mask.top + int(weights.size());
                const quint32 weight = covered ? weights[size_t(y - mask.top)] : 0;
                auto* row = reinterpret_cast<quint32*>(layer.scanLine(y));
                for (int x = 0; x < layer.width(); ++x) {
                    row[x] = PackedPixel::scaled(row[x], weight);
                }
            }
            RasterTarget{&layered, QPoint(), QRegion(allowed)}.lay(QPoint(), layer);
        }
        const auto [laid, portable] = test::wideAndPortable([&] {
            QImage laid = store;
            laid.detach();
            FadedLay::lay(RasterTarget{&laid, QPoint(), QRegion(allowed)}, QPoint(5, 3), over, part, opacity, mask);
            return laid;
        });
        EXPECT_EQ(test::largestDifference(laid, layered), 0) << "opacity " << opacity;
        EXPECT_EQ(laid, portable) << "opacity " << opacity;
    }
}
