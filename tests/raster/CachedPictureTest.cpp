#include "raster/CachedPicture.h"

#include <gtest/gtest.h>

using namespace vt;

namespace {

struct Look {
    QColor color;
    friend bool operator==(const Look&, const Look&) = default;
};

// Draws through the cache onto a canvas of `ratio`, the picture a square of
// the look's colour; gives the canvas.
QImage drawn(CachedPicture<Look>& cache, const Look& look, QSize size, qreal ratio = 1)
{
    QImage canvas(QSize(40, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    cache.draw(painter, size, look, [&](QPainter& picture) { picture.fillRect(QRect(QPoint(), size), look.color); });
    return canvas;
}

} // namespace

TEST(CachedPictureTest, PaintsOnlyWhenTheLookTheSizeOrThePixelRatioChanges)
{
    CachedPicture<Look> cache;
    EXPECT_EQ(drawn(cache, {Qt::red}, QSize(10, 10)).pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(drawn(cache, {Qt::red}, QSize(10, 10)).pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(cache.paintCount(), 1) << "the same look is copied";

    EXPECT_EQ(drawn(cache, {Qt::green}, QSize(10, 10)).pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(cache.paintCount(), 2);
    const QImage wider = drawn(cache, {Qt::green}, QSize(20, 10));
    EXPECT_EQ(wider.pixelColor(15, 5), QColor(Qt::green));
    EXPECT_EQ(cache.paintCount(), 3);

    // On a canvas of twice the pixels the picture is painted sharp, at the
    // same size in points.
    const QImage sharp = drawn(cache, {Qt::green}, QSize(20, 10), 2);
    EXPECT_EQ(cache.paintCount(), 4);
    EXPECT_EQ(sharp.pixelColor(39, 19), QColor(Qt::green));
    EXPECT_EQ(qAlpha(sharp.pixel(41, 5)), 0);
    EXPECT_EQ(qAlpha(sharp.pixel(5, 21)), 0);

    drawn(cache, {Qt::green}, QSize(0, 10));
    EXPECT_EQ(cache.paintCount(), 4) << "an empty view paints nothing";

    // Text in points takes its size from the device's resolution, across as
    // well as down.
    for (const bool across : {true, false}) {
        QImage canvas(QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = qRound(144 / 0.0254);
        across ? canvas.setDotsPerMeterX(dotsPerMeter) : canvas.setDotsPerMeterY(dotsPerMeter);
        drawn(cache, {Qt::green}, QSize(20, 10));
        const int before = cache.paintCount();
        QPainter painter(&canvas);
        cache.draw(painter, QSize(20, 10), {Qt::green}, [](QPainter&) {});
        EXPECT_EQ(cache.paintCount(), before + 1) << (across ? "across" : "down");
    }
}

TEST(CachedPictureTest, ANewLookOnTheSameDevicePaintsOntoClearPixels)
{
    // The image is kept for the new look: what the old one painted must not
    // show through where the new one paints nothing.
    CachedPicture<Look> cache;
    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    const auto paintWith = [&](const Look& look, const QRect& area) {
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        cache.draw(painter, QSize(10, 10), look, [&](QPainter& picture) { picture.fillRect(area, look.color); });
    };
    paintWith({Qt::red}, QRect(0, 0, 10, 10));
    paintWith({Qt::blue}, QRect(0, 0, 5, 10));
    EXPECT_EQ(cache.paintCount(), 2);
    EXPECT_EQ(canvas.pixelColor(2, 5), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(canvas.pixel(7, 5)), 0) << "the red of the old look is gone";
}
