#include "lyricview/LyricBoundarySchedule.h"
#include "lyricview/LyricsStack.h"

#include "support/FakeLyricViewHost.h"
#include "support/FixedAccessibility.h"
#include "support/ManualClock.h"
#include "support/ManualFrameClock.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <vector>

using namespace vt;

namespace {

LyricLine wordLine(double start)
{
    LyricLine line;
    const QStringList words = QStringLiteral("never gonna give you up never gonna let you down").split(' ');
    for (int i = 0; i < words.size(); ++i) {
        const QString text = words[i] + (i + 1 < words.size() ? QStringLiteral(" ") : QString());
        line.words.append(LyricWord{QUuid::createUuid(), text, start + 0.3 * i, start + 0.3 * (i + 1)});
        line.text += text;
    }
    line.start = start;
    line.end = start + 0.3 * double(words.size());
    return line;
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

struct Column {
    test::ManualClock clock{1000};
    test::ManualFrameClock frames{100};
    test::FixedAccessibility accessibility;
    test::FakeLyricViewHost host{clock};
    std::unique_ptr<LyricsStack> stack;
    QImage target{600, 400, QImage::Format_ARGB32_Premultiplied};

    Column(LyricsTimeline song, double position, bool playing)
    {
        MusicSnapshot snapshot;
        snapshot.duration = 300;
        host.setSnapshot(snapshot);
        host.setStyle(LyricsAnimation::word);
        host.setLyrics(std::move(song));
        host.setPosition(position);
        host.setPlaying(playing);
        stack = std::make_unique<LyricsStack>(host, clock, nullptr, &frames, &accessibility);
        stack->resize(600, 400);
        stack->show();
        settle();
        // Let the rows settle and the caches fill.
        for (int i = 0; i < 60; ++i) {
            step();
        }
    }

    // Moves one frame on; returns the milliseconds the paint took.
    double step()
    {
        clock.advance(1.0 / 60);
        frames.advance(1.0 / 60);
        settle();
        target.fill(Qt::transparent);
        const auto begin = std::chrono::steady_clock::now();
        QPainter painter(&target);
        stack->paintColumn(painter, frames.now());
        painter.end();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }
};

LyricsTimeline sixtyWordLines()
{
    LyricsTimeline song;
    song.kind = LyricSyncKind::word;
    song.provider = QStringLiteral("Spicy Lyrics");
    for (int i = 0; i < 60; ++i) {
        song.lines.append(wordLine(1 + 3.2 * i));
    }
    return song;
}

// One frame of a 60-line column with one active word-timed line; the
// column is expected to paint it in under 2 ms.
void paintFrameWithActiveWordLine(benchmark::State& state)
{
    Column column(sixtyWordLines(), 30.2, state.range(0) != 0);
    std::vector<double> frames;
    for (auto _ : state) {
        frames.push_back(column.step());
    }
    // The median: a frame preempted by the other work of a busy machine
    // says nothing of the column.
    std::nth_element(frames.begin(), frames.begin() + std::ptrdiff_t(frames.size() / 2), frames.end());
    const double perFrame = frames.empty() ? 0 : frames[frames.size() / 2];
    state.counters["ms_per_frame"] = perFrame;
    state.counters["budget_ms"] = 2;
    if (column.stack->singingIndices().size() != 1) {
        state.SkipWithError("no line was sung");
    } else if (perFrame >= 2) {
        state.SkipWithError("a frame took 2 ms or more");
    }
}
// 1: playing, the word line sweeping; 0: paused, the floor of the same
// column painted from its cached rows.
BENCHMARK(paintFrameWithActiveWordLine)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Line-timed lines of 1.5 to 4 s, some with gaps, well past 30 s.
LyricsTimeline lineTimedSong()
{
    LyricsTimeline song;
    song.kind = LyricSyncKind::line;
    song.provider = QStringLiteral("LRCLIB");
    double at = 2;
    for (int i = 0; i < 40; ++i) {
        const double length = 1.5 + 0.5 * (i % 6);
        LyricLine line;
        line.text = QStringLiteral("line %1").arg(i);
        line.start = at;
        line.end = at + length - (i % 3 == 0 ? 0.6 : 0);
        song.lines.append(line);
        at += length;
    }
    return song;
}

// The wakes a 30 s replay needs at least: one at every line start and end,
// and one every 250 ms between them.
int neededWakes(const LyricsTimeline& song, double from, double to)
{
    std::set<double> boundaries;
    for (const LyricLine& line : song.lines) {
        for (const auto& boundary : {line.start, line.end}) {
            if (boundary && *boundary > from && *boundary <= to) {
                boundaries.insert(*boundary);
            }
        }
    }
    boundaries.insert(to);
    int needed = 0;
    double last = from;
    for (double boundary : boundaries) {
        needed += int(std::ceil((boundary - last) / 0.25 - 1e-9));
        last = boundary;
    }
    return needed;
}

void replayLineTimedSong(benchmark::State& state)
{
    int wakes = 0;
    int needed = 0;
    for (auto _ : state) {
        const LyricsTimeline song = lineTimedSong();
        Column column(song, 1, true);
        const double from = column.host.interpolatedPosition();
        const int before = column.stack->timingWakeCount();
        column.clock.advance(30);
        settle();
        wakes = column.stack->timingWakeCount() - before;
        needed = neededWakes(song, from, from + 30);
    }
    state.counters["wakes"] = wakes;
    state.counters["needed"] = needed;
    if (wakes > needed) {
        state.SkipWithError("the line timing woke more often than the line boundaries need");
    }
}
BENCHMARK(replayLineTimedSong)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
