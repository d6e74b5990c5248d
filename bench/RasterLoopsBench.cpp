#include "artwork/AmbientGradientRenderer.h"
#include "artwork/WarpRenderer.h"
#include "raster/FadedLay.h"
#include "raster/GaussianBlur.h"
#include "raster/RasterTarget.h"
#include "raster/SoftImage.h"
#include "raster/WideLoops.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace vt;

namespace {

const QSize windowSize(640, 440);

// Each pixel loop through its wide twin (argument 1) and its portable twin
// (0) in the same run; with --benchmark_repetitions and
// --benchmark_enable_random_interleaving the two take turns, so a change in
// the machine's load weighs on both alike.
class Wide {
public:
    explicit Wide(const benchmark::State& state) : m_was(WideLoops::enabled())
    {
        WideLoops::setEnabled(state.range(0) == 1);
    }
    ~Wide() { WideLoops::setEnabled(m_was); }

private:
    bool m_was;
};

// A lyric layer: bands of glyph-like pixels, partly covered and partly
// opaque, between clear rows.
QImage layer()
{
    QRandomGenerator random(5);
    QImage image(windowSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        if (y % 60 >= 30) {
            continue;
        }
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 40; x < 600; ++x) {
            const quint32 roll = random.bounded(4u);
            const quint32 alpha = roll == 0 ? 255 : roll == 1 ? random.bounded(256u) : 0;
            row[x] = qPremultiply(qRgba(255, 255, 255, int(alpha)));
        }
    }
    return image;
}

QImage gradient(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, size.width(), size.height());
    fill.setColorAt(0, QColor(230, 120, 40));
    fill.setColorAt(1, QColor(30, 60, 160));
    painter.fillRect(image.rect(), fill);
    return image;
}

} // namespace

// The lyric layer laid over a window's backing store.
static void layLayer(benchmark::State& state)
{
    const Wide wide(state);
    const QImage over = layer();
    QImage target = gradient(windowSize);
    const RasterTarget into{&target, {}, QRegion(target.rect())};
    for (auto _ : state) {
        into.lay(QPoint(0, 0), over);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(layLayer)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The same layer laid at an opacity, as the lyric rows fading in and out of
// the column are laid into it.
static void layFaded(benchmark::State& state)
{
    const Wide wide(state);
    const QImage over = layer();
    QImage target = gradient(windowSize);
    const RasterTarget into{&target, {}, QRegion(target.rect())};
    for (auto _ : state) {
        FadedLay::lay(into, QPoint(0, 0), over, over.rect(), 0.62);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(layFaded)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A background frame scaled up from its rendered size (0 or 1), and from
// another size (2 or 3), wide and portable.
static void scaleUp(benchmark::State& state)
{
    const Wide wide(state);
    const QImage small = gradient(state.range(1) == 0 ? SoftImage::renderedSize(windowSize) : QSize(150, 100));
    QImage target(windowSize, QImage::Format_RGB32);
    const RasterTarget into{&target, {}, QRegion(target.rect())};
    SoftImage scaler;
    for (auto _ : state) {
        scaler.drawScaledUp(into, windowSize, small, 0.15);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(scaleUp)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Args({0, 1})->Unit(benchmark::kMicrosecond);

// A lyric row blurred (560 × 60 at a deviation of 3) and a cover prepared
// for the warp (128 × 128 at 1.5).
static void blur(benchmark::State& state)
{
    const Wide wide(state);
    const bool row = state.range(1) == 0;
    const QImage source = row ? layer().copy(0, 0, 560, 60) : gradient(QSize(128, 128));
    GaussianBlur gaussian(row ? 3 : 1.5);
    QImage image = source;
    for (auto _ : state) {
        image = source.copy();
        gaussian.apply(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(blur)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Args({0, 1})->Unit(benchmark::kMicrosecond);

// The ambient colour fields at the rendered size of a 640 × 440 window.
static void ambientFields(benchmark::State& state)
{
    const Wide wide(state);
    AmbientGradientRenderer renderer;
    AmbientState look;
    look.look.palette = {QColor(40, 20, 60), QColor(200, 60, 120), QColor(240, 180, 90)};
    look.look.intensity = 1;
    double time = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderer.render(windowSize, look, time += 1.0 / 30).constBits());
    }
}
BENCHMARK(ambientFields)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The warp at the rendered size of a 640 × 440 window.
static void warp(benchmark::State& state)
{
    const Wide wide(state);
    WarpRenderer renderer;
    WarpState look;
    look.cover = WarpRenderer::prepare(gradient(QSize(600, 600)), 1.5);
    QImage target(SoftImage::renderedSize(windowSize), QImage::Format_RGB32);
    double time = 0;
    for (auto _ : state) {
        renderer.render(target, look, time += 1.0 / 60);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(warp)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
