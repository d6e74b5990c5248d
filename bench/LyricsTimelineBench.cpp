/*
 * Times the active line lookup as playback advances in small steps through a synthetic song built
 * outside the timed loop.
 */
#include "core/LyricsTimeline.h"

#include <benchmark/benchmark.h>

using namespace vt;

// The lyric column asks for the active line on every frame.
static void activeLineIndexLongSong(benchmark::State& state)
{
    LyricsTimeline timeline;
    timeline.kind = LyricSyncKind::line;
    for (int i = 0; i < 120; ++i) {
        LyricLine line;
        line.text = QStringLiteral("line %1").arg(i);
        line.start = i * 2.5;
        line.end = i * 2.5 + 2.4;
        timeline.lines.append(line);
    }
    double time = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(timeline.activeLineIndex(time));
        // The last line ends at 299.9, so times just past it are looked up before wrapping.
        time = time > 300 ? 0 : time + 0.016;
    }
}
BENCHMARK(activeLineIndexLongSong);
