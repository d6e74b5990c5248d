#include "cinema/CinemaFont.h"
#include "core/BoundedText.h"

#include <benchmark/benchmark.h>

using namespace vt;

namespace {

// A player's hostile track text: a 10 kB title and a 100 kB artist.
QString hugeTitle()
{
    QString title;
    while (title.size() < 10'000) {
        title += QStringLiteral("Endless title ");
    }
    return title;
}

void fitBoth(const QString& title, const QString& artist, double width)
{
    benchmark::DoNotOptimize(CinemaFont::fit(title, CinemaFont::font(24, QFont::Bold), width, 0.5));
    benchmark::DoNotOptimize(CinemaFont::fit(artist, CinemaFont::font(16, QFont::Medium), width, 0.5));
}

} // namespace

// One fitting of the track text, as every resize does.
static void fitHugeTrackText(benchmark::State& state)
{
    const QString title = hugeTitle();
    const QString artist(100'000, u'a');
    for (auto _ : state) {
        fitBoth(title, artist, 400);
    }
}
BENCHMARK(fitHugeTrackText)->Unit(benchmark::kMillisecond);

// The floor: the same texts already cut to their bounded prefix.
static void fitBoundedTrackText(benchmark::State& state)
{
    const QString title = boundedText(hugeTitle());
    const QString artist = boundedText(QString(100'000, u'a'));
    for (auto _ : state) {
        fitBoth(title, artist, 400);
    }
}
BENCHMARK(fitBoundedTrackText)->Unit(benchmark::kMillisecond);

// A usual song, for scale.
static void fitUsualTrackText(benchmark::State& state)
{
    for (auto _ : state) {
        fitBoth(QStringLiteral("Afterglow (Extended Mix)"), QStringLiteral("Neon Atlas"), 400);
    }
}
BENCHMARK(fitUsualTrackText)->Unit(benchmark::kMillisecond);
