#include "artwork/ArtworkPaletteExtraction.h"
#include "artwork/BackgroundArtworkPalette.h"
#include "artwork/SolidArtworkColor.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <benchmark/benchmark.h>

using namespace vt;

namespace {

// A busy 1000 × 1000 cover: a gradient with blocks of colour, so every
// bucket and hue bin sees work.
QImage cover()
{
    QImage image(1000, 1000, QImage::Format_RGB32);
    QPainter painter(&image);
    QRadialGradient gradient(300, 400, 900);
    gradient.setColorAt(0, QColor(230, 120, 40));
    gradient.setColorAt(0.5, QColor(40, 90, 200));
    gradient.setColorAt(1, QColor(15, 15, 25));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 40; ++i) {
        painter.fillRect((i * 97) % 900, (i * 61) % 900, 80, 80, QColor::fromHsv((i * 37) % 360, 200, 220));
    }
    return image;
}

} // namespace

// What the artwork load derives from every new cover: the palette, the
// background palette (which includes the palette) and the solid colour.
static void allColoursOfALargeCover(benchmark::State& state)
{
    const QImage image = cover();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ArtworkPaletteExtraction::extract(image));
        benchmark::DoNotOptimize(BackgroundArtworkPalette::extract(image));
        benchmark::DoNotOptimize(SolidArtworkColor::extract(image));
    }
}
BENCHMARK(allColoursOfALargeCover)->Unit(benchmark::kMillisecond);
