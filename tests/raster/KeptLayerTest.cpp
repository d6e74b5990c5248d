#include "raster/KeptLayer.h"

#include "raster/RasterTarget.h"
#include "support/WideLoopSwitch.h"

#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <vector>

using namespace vt;

namespace {

constexpr int tileWidth = KeptLayer::tileWidth;
constexpr int tileHeight = KeptLayer::tileHeight;

// The tiles of an image that hold any pixel not clear, found one pixel at a
// time.
QRegion inkOf(const QImage& image)
{
    QRegion ink;
    for (int top = 0; top < image.height(); top += tileHeight) {
        for (int left = 0; left < image.width(); left += tileWidth) {
            const QRect tile = QRect(left, top, tileWidth, tileHeight).intersected(image.rect());
            bool inked = false;
            for (int y = tile.top(); y <= tile.bottom() && !inked; ++y) {
                for (int x = tile.left(); x <= tile.right() && !inked; ++x) {
                    inked = image.pixel(x, y) != 0;
                }
            }
            if (inked) {
                ink |= tile;
            }
        }
    }
    return ink;
}

// One repaint of a part of the layer: the part (points) and what is painted
// into it (points), a rectangle of colour or none.
struct Paint {
    QRect part;
    QRect ink;
    QColor colour;
};

void paint(KeptLayer& layer, const Paint& step)
{
    QPainter painter(&layer.image());
    painter.setClipRect(step.part);
    if (!step.ink.isEmpty()) {
        painter.fillRect(step.ink, step.colour);
    }
}

// Repaints of a few kinds: ink put down on a tile's edge, across many
// tiles, ink taken away whole and in part, a faint colour, and a part that
// cuts through ink it does not repaint.
std::vector<Paint> repaints()
{
    return {
        {{0, 0, 200, 100}, {31, 7, 1, 1}, Qt::white},
        {{0, 0, 200, 100}, {40, 20, 70, 30}, QColor(20, 40, 60, 3)},
        {{30, 0, 10, 10}, {}, {}},
        {{50, 25, 20, 10}, {55, 26, 3, 3}, Qt::red},
        {{0, 0, 64, 16}, {63, 15, 1, 1}, QColor(0, 0, 255, 1)},
        {{100, 40, 100, 60}, {150, 90, 50, 10}, Qt::green},
        {{60, 20, 40, 40}, {}, {}},
        {{0, 0, 200, 100}, {}, {}},
    };
}

} // namespace

// After each repaint the layer's ink is the tiles that hold ink, at every
// pixel ratio, whether it marked the repainted part by looking at it or by
// what was painted there; tiles outside the part keep their mark.
TEST(KeptLayerTest, MarksTheTilesExactlyWhereInkChanged)
{
    for (const qreal scale : {1.0, 2.0, 1.5}) {
        KeptLayer looked;
        KeptLayer told;
        ASSERT_TRUE(looked.fit(QSize(200, 100), scale));
        ASSERT_TRUE(told.fit(QSize(200, 100), scale));
        EXPECT_FALSE(looked.fit(QSize(200, 100), scale));
        EXPECT_FALSE(looked.inked());
        int step = 0;
        for (const Paint& repaint : repaints()) {
            const QRegion before = looked.ink();
            looked.clear(repaint.part);
            paint(looked, repaint);
            looked.markInk(repaint.part);
            const QRect pixels = told.pixelsOf(repaint.part);
            told.clear(repaint.part);
            paint(told, repaint);
            told.markInk(pixels,
                         repaint.ink.isEmpty() ? std::vector<QRect>{}
                                               : std::vector<QRect>{told.pixelsOf(repaint.ink).adjusted(-1, -1, 1, 1)});
            const QRegion truth = inkOf(looked.image());
            EXPECT_EQ(looked.ink(), truth) << "scale " << scale << " step " << step;
            EXPECT_EQ(told.ink(), truth) << "scale " << scale << " step " << step;
            EXPECT_EQ(looked.inked(), !truth.isEmpty());
            EXPECT_EQ(told.image(), looked.image()) << "scale " << scale << " step " << step;
            // Away from the part (and the pixel the painter may reach past
            // it) nothing was looked at again.
            const QRect near = pixels.adjusted(-1, -1, 1, 1);
            const QRegion reached(
                QRect(QPoint(near.left() / tileWidth * tileWidth, near.top() / tileHeight * tileHeight),
                      QPoint((near.right() / tileWidth + 1) * tileWidth - 1,
                             (near.bottom() / tileHeight + 1) * tileHeight - 1)));
            EXPECT_EQ(looked.ink() - reached, before - reached) << "scale " << scale << " step " << step;
            ++step;
        }
    }
}

// A tile that ink left unmarked is not looked at: marking by what was
// painted takes a tile nothing painted into as clear, and clearing writes
// only the inked tiles. So the layer relies on whoever paints to say where.
TEST(KeptLayerTest, TakesATileNothingPaintedIntoAsClear)
{
    KeptLayer layer;
    layer.fit(QSize(96, 24), 1);
    layer.image().setPixel(40, 10, 0xffffffffu);
    layer.markInk(QRect(0, 0, 96, 24), {QRect(0, 0, 10, 10)});
    EXPECT_FALSE(layer.inked());
    layer.markInk(QRect(0, 0, 96, 24), {QRect(39, 9, 3, 3)});
    EXPECT_EQ(layer.ink(), QRegion(QRect(32, 8, 32, 8)));
    // Clearing another part leaves the mark and the ink as they are.
    layer.clear(QRect(0, 0, 32, 24));
    EXPECT_EQ(layer.image().pixel(40, 10), 0xffffffffu);
    layer.clear(QRect(40, 10, 1, 1));
    EXPECT_EQ(layer.image().pixel(40, 10), 0u);
}

// The tile search through the wide loops and through their portable twins
// finds the same tiles, for ink in every lane of a tile's rows.
TEST(KeptLayerTest, FindsTheSameInkThroughTheWideAndThePortableLoops)
{
    QRandomGenerator random(7);
    std::vector<QPoint> dots;
    for (int i = 0; i < 40; ++i) {
        dots.emplace_back(random.bounded(203), random.bounded(61));
    }
    const auto [wide, portable] = test::wideAndPortable([&] {
        KeptLayer layer;
        layer.fit(QSize(203, 61), 1);
        for (const QPoint dot : dots) {
            layer.image().setPixel(dot, qRgba(0, 0, 0, 1));
        }
        layer.markInk(QRect(0, 0, 203, 61));
        return layer.ink();
    });
    KeptLayer truth;
    truth.fit(QSize(203, 61), 1);
    for (const QPoint dot : dots) {
        truth.image().setPixel(dot, qRgba(0, 0, 0, 1));
    }
    EXPECT_EQ(wide, inkOf(truth.image()));
    EXPECT_EQ(portable, inkOf(truth.image()));
}

// A change that only takes ink away looks again at the tiles it says it
// changed, and at no others.
TEST(KeptLayerTest, LooksAgainAtTheTilesADimmingChanged)
{
    KeptLayer layer;
    layer.fit(QSize(128, 32), 1);
    {
        QPainter painter(&layer.image());
        painter.fillRect(QRect(0, 0, 128, 32), Qt::white);
    }
    layer.markInk(QRect(0, 0, 128, 32));
    std::vector<QRect> seen;
    layer.dimInk(QRect(0, 0, 128, 16), [&](const QRect& run) {
        seen.push_back(run);
        // The first band of tiles goes clear.
        if (run.top() == 0) {
            for (int y = run.top(); y <= run.bottom(); ++y) {
                std::fill_n(reinterpret_cast<quint32*>(layer.image().scanLine(y)) + run.left(), run.width(), 0u);
            }
            return true;
        }
        return false;
    });
    EXPECT_EQ(seen, (std::vector<QRect>{QRect(0, 0, 128, 8), QRect(0, 8, 128, 8)}));
    EXPECT_EQ(layer.ink(), QRegion(QRect(0, 8, 128, 24)));
}

// Laid into a backing store's pixels, the inked tiles give what a painter
// drawing the whole layer gives, over an opaque picture and at an offset
// cutting the layer at the store's edge.
TEST(KeptLayerTest, ALayGivesWhatThePainterDraws)
{
    KeptLayer layer;
    layer.fit(QSize(150, 60), 1);
    {
        QPainter painter(&layer.image());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(200, 100, 50, 180));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(10.5, 5.25, 60, 30));
        painter.fillRect(QRect(100, 40, 40, 15), QColor(10, 200, 30, 90));
    }
    layer.markInk(QRect(0, 0, 150, 60));
    for (const QPoint at : {QPoint(0, 0), QPoint(17, -9), QPoint(-40, 30)}) {
        QImage background(160, 80, QImage::Format_ARGB32_Premultiplied);
        background.fill(QColor(30, 60, 90));
        QImage drawn = background;
        {
            QPainter painter(&drawn);
            layer.draw(painter, at);
        }
        QImage laid = background;
        {
            QPainter painter(&laid);
            const auto target = RasterTarget::of(painter, laid.size());
            ASSERT_TRUE(target);
            layer.lay(*target, at);
        }
        EXPECT_EQ(laid, drawn) << at.x() << "," << at.y();
    }
}
