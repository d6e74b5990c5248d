#include "lyricview/LyricLayer.h"

#include "raster/RasterTarget.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

using namespace vt;

namespace {

const QSize columnSize(200, 100);

// A column that records what it was asked to paint.
struct Painted {
    QRect row{20, 40, 100, 20};
    std::vector<QRect> parts;
    LyricLayer::Rows rows()
    {
        return [this](QPainter& painter, const QRect& dirty, const RasterTarget*) {
            parts.push_back(dirty);
            painter.fillRect(row, Qt::white);
            return std::vector<QRectF>{row};
        };
    }
};

LyricLayer::Column column(std::optional<qreal> fadeStop = 0.1)
{
    return {columnSize, 1, fadeStop};
}

} // namespace

TEST(LyricLayerTest, AFrameMarksWhatMovedAndOnceMoreWhenItStops)
{
    const QRect all(QPoint(0, 0), columnSize);
    const QRegion words(QRect(10, 10, 20, 10));
    const QRegion later(QRect(40, 10, 20, 10));
    LyricLayer layer;
    struct Step {
        bool whole;
        QRegion moving;
        QRegion stale;
    } steps[] = {
        {false, words, words},
        {false, later, later | words},
        {true, all, all},
        // The frame after a glide ends paints its last state whole.
        {false, words, all},
        {false, later, later | words},
        {false, QRegion(), later},
        {false, QRegion(), QRegion()},
    };
    int frame = 0;
    for (const Step& step : steps) {
        EXPECT_EQ(layer.moved(step.whole, step.moving, all), step.stale) << "frame " << frame;
        ++frame;
    }
}

TEST(LyricLayerTest, ARefreshPaintsOnlyTheStaleParts)
{
    LyricLayer layer;
    Painted painted;
    const QRect all(QPoint(0, 0), columnSize);
    layer.refresh(column(), all, painted.rows());
    ASSERT_EQ(painted.parts, std::vector<QRect>{all}) << "a new layer is stale everywhere";

    // Nothing changed: the layer is copied as it is.
    painted.parts.clear();
    layer.refresh(column(), all, painted.rows());
    EXPECT_TRUE(painted.parts.empty());

    // A few parts are painted each on its own, more as one; only within the
    // area asked for, the rest stays stale for a later paint.
    layer.invalidate(QRect(0, 0, 10, 10));
    layer.invalidate(QRect(50, 50, 10, 10));
    layer.refresh(column(), QRect(0, 0, 100, 100), painted.rows());
    EXPECT_EQ(painted.parts, (std::vector<QRect>{QRect(0, 0, 10, 10), QRect(50, 50, 10, 10)}));
    painted.parts.clear();
    for (int i = 0; i < 5; ++i) {
        layer.invalidate(QRect(10 * i, 20 * i, 5, 5));
    }
    layer.invalidate(QRect(150, 0, 10, 10));
    layer.refresh(column(), QRect(0, 0, 100, 100), painted.rows());
    EXPECT_EQ(painted.parts, std::vector<QRect>{QRect(0, 0, 45, 85)});
    painted.parts.clear();
    layer.refresh(column(), all, painted.rows());
    EXPECT_EQ(painted.parts, std::vector<QRect>{QRect(150, 0, 10, 10)});

    // A column too short to show anything paints nothing and keeps it stale.
    painted.parts.clear();
    layer.invalidate(QRect(0, 0, 10, 10));
    layer.refresh(column(std::nullopt), all, painted.rows());
    EXPECT_TRUE(painted.parts.empty());
    layer.refresh(column(), all, painted.rows());
    EXPECT_EQ(painted.parts, std::vector<QRect>{QRect(0, 0, 10, 10)});
}

TEST(LyricLayerTest, ADrawOfTheKeptLayerShowsWhatAFreshPaintShows)
{
    LyricLayer layer;
    Painted painted;
    const QRect all(QPoint(0, 0), columnSize);
    layer.refresh(column(), all, painted.rows());
    const auto image = [] {
        QImage image(columnSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(40, 90, 160));
        return image;
    };
    QImage kept = image();
    QPainter keptPainter(&kept);
    layer.draw(keptPainter, column(), all);
    keptPainter.end();
    QImage fresh = image();
    QPainter freshPainter(&fresh);
    layer.paintFresh(freshPainter, column(), all, painted.rows());
    freshPainter.end();
    EXPECT_EQ(kept, fresh);
    // The row shows, faded at neither edge where it stands.
    EXPECT_EQ(kept.pixel(60, 50), qRgb(255, 255, 255));
    EXPECT_EQ(kept.pixel(60, 5), qRgb(40, 90, 160));
}

TEST(LyricLayerTest, ALayOfTheKeptLayerShowsWhatAFreshPaintShowsAsARowMoves)
{
    // Only the inked tiles are cleared, faded and searched again: as the
    // row moves into the edge fade, out of it, and across tiles, with parts
    // whose edges cut through tiles (each covering where the row was and
    // is), the laid layer must stay what a fresh paint shows.
    LyricLayer layer;
    QRect row;
    const auto rows = [&](QPainter& painter, const QRect&, const RasterTarget*) {
        painter.fillRect(row, QColor(255, 255, 255, 200));
        return std::vector<QRectF>{row};
    };
    const auto background = [] {
        QImage image(columnSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(40, 90, 160));
        return image;
    };
    const QRect all(QPoint(0, 0), columnSize);
    const struct Step {
        QRect row;
        QRect part;
    } steps[] = {
        {QRect(20, 40, 100, 20), all},
        {QRect(20, 2, 100, 9), all},
        {QRect(33, 5, 61, 30), QRect(0, 0, 120, 45)},
        {QRect(90, 87, 90, 13), all},
        {QRect(3, 50, 7, 3), QRect(0, 30, 190, 70)},
        {QRect(150, 70, 40, 20), QRect(3, 13, 190, 81)},
    };
    for (const Step& step : steps) {
        row = step.row;
        layer.invalidate(step.part);
        layer.refresh(column(0.2), all, rows);
        QImage laid = background();
        RasterTarget target{&laid, QPoint(), QRegion(all)};
        layer.lay(target);
        QImage fresh = background();
        QPainter painter(&fresh);
        layer.paintFresh(painter, column(0.2), all, rows);
        painter.end();
        ASSERT_EQ(laid, fresh) << "row at " << row.y() << " repainted over " << step.part.y();
    }
}
