#include "cinema/ArtworkView.h"
#include "cinema/CinemaReflowGeometry.h"
#include "cinema/PlaybackBar.h"

#include "support/FakeCinemaHost.h"
#include "support/FixedAccessibility.h"
#include "support/ManualFrameClock.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace vt;

// One placement pass of the lyrics layout at a blend, as every frame of the
// 0.24 s reflow animation runs it.
static void reflowFrames(benchmark::State& state)
{
    double t = 0;
    for (auto _ : state) {
        t = t >= 1 ? 0 : t + 0.01;
        benchmark::DoNotOptimize(CinemaReflowGeometry::frames(QSizeF(900, 600), t, true, 60, 80));
    }
}
BENCHMARK(reflowFrames);

namespace {

QImage largeCover()
{
    QImage image(3000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 3000, 3000);
    gradient.setColorAt(0, QColor(230, 120, 40));
    gradient.setColorAt(1, QColor(20, 40, 120));
    painter.fillRect(image.rect(), gradient);
    return image;
}

} // namespace

// Repainting the 370-point artwork card from a 3000 x 3000 cover: scaled on
// every paint, against the view's kept copy.
static void artworkCardRescaledEachPaint(benchmark::State& state)
{
    const std::optional<QImage> cover = largeCover();
    QImage target(370, 370, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        ArtworkView::paint(painter, QRectF(0, 0, 370, 370), cover);
    }
}
BENCHMARK(artworkCardRescaledEachPaint)->Unit(benchmark::kMillisecond);

static void artworkCardFromKeptCopy(benchmark::State& state)
{
    const std::optional<QImage> cover = largeCover();
    QImage target(370, 370, QImage::Format_ARGB32_Premultiplied);
    ScaledArtwork kept;
    for (auto _ : state) {
        QPainter painter(&target);
        ArtworkView::paint(painter, QRectF(0, 0, 370, 370), cover, &kept);
    }
}
BENCHMARK(artworkCardFromKeptCopy)->Unit(benchmark::kMillisecond);

// One frame of the playback bar while it glides, against the floor of
// clearing the same pixels.
static void playbackBarFrame(benchmark::State& state)
{
    test::FakeCinemaHost host;
    test::ManualFrameClock clock;
    test::FixedAccessibility accessibility;
    host.frameClock = &clock;
    host.play(200, 50, true);
    PlaybackBar bar(host, true, &clock, &accessibility);
    bar.resize(370, PlaybackBar::barHeight);
    QImage target(bar.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        clock.advance(1.0 / 60);
        target.fill(Qt::transparent);
        bar.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
    }
}
BENCHMARK(playbackBarFrame)->Unit(benchmark::kMicrosecond);

static void playbackBarFloor(benchmark::State& state)
{
    QImage target(370, PlaybackBar::barHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        target.fill(Qt::transparent);
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(playbackBarFloor)->Unit(benchmark::kMicrosecond);
