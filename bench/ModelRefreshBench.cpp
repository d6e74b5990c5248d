#include "model/LyricMotion.h"
#include "model/PlayerModel.h"
#include "support/KasetSong.h"
#include "support/ManualClock.h"
#include "support/TempDefaults.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace vt;

namespace {

QCoro::Task<std::optional<MusicSnapshot>> reportOf(MusicSnapshot report)
{
    co_return report;
}

QCoro::Task<std::optional<MusicSnapshot>> nothing()
{
    co_return std::nullopt;
}

LyricLine wordTimedLine(int index)
{
    LyricLine line;
    const double start = index * 2.0;
    line.start = start;
    line.end = start + 2;
    const QStringList words{QStringLiteral("Turn"), QStringLiteral("ing "), QStringLiteral("every "),
                            QStringLiteral("sha"),  QStringLiteral("dow "), QStringLiteral("in"),
                            QStringLiteral("to "),  QStringLiteral("gold")};
    double at = start;
    for (const QString& text : words) {
        line.words.append(LyricWord{QUuid::createUuid(), text, at, at + 0.25});
        line.text += text;
        at += 0.25;
    }
    return line;
}

} // namespace

// One steady-state pass: the same song again from a fake reader, merged into
// the published state, and the word groups of a long word-timed song.
static void refreshPassAndGrouping(benchmark::State& state)
{
    test::ManualClock clock;
    test::TempDefaults temp;
    MusicSnapshot song = bench::kasetSong();
    PlayerServices services;
    services.readSpotifast = [] { return nothing(); };
    services.readNowPlaying = [] { return nothing(); };
    services.readKaset = [song] { return reportOf(song); };
    PlayerModel model(services, temp.defaults(), clock);
    QCoro::waitFor(model.refresh());

    QList<LyricLine> lines;
    for (int i = 0; i < 100; ++i) {
        lines.append(wordTimedLine(i));
    }
    for (auto _ : state) {
        clock.advance(0.5);
        QCoro::waitFor(model.refresh());
        for (const LyricLine& line : lines) {
            benchmark::DoNotOptimize(LyricMotion::groups(line));
        }
    }
}
BENCHMARK(refreshPassAndGrouping)->Unit(benchmark::kMicrosecond);

// The heap the word groups of a 10,000-line word-timed song hold, as the
// model keeps them for as long as the song plays: one group per word of every
// line, so each group must be small.
static void wordGroupsOfALongSong(benchmark::State& state)
{
    QList<LyricLine> lines;
    for (int i = 0; i < 10000; ++i) {
        lines.append(wordTimedLine(i));
    }
    const auto heap = [] {
        const struct mallinfo2 info = mallinfo2();
        return double(info.uordblks + info.hblkhd);
    };
    double held = 0;
    for (auto _ : state) {
        const double before = heap();
        QList<QList<LyricMotion::WordGroup>> groups;
        groups.reserve(lines.size());
        for (const LyricLine& line : std::as_const(lines)) {
            groups.append(LyricMotion::groups(line));
        }
        held = heap() - before;
        benchmark::DoNotOptimize(groups);
    }
    state.counters["mib_held"] = held / (1024 * 1024);
    state.counters["kib_per_line"] = held / 1024 / double(lines.size());
}
BENCHMARK(wordGroupsOfALongSong)->Unit(benchmark::kMillisecond)->Iterations(3);
