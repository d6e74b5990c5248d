#include "lyricview/LyricBoundarySchedule.h"
#include "lyricview/LyricsStack.h"

#include "support/FakeLyricViewHost.h"
#include "support/FixedAccessibility.h"
#include "support/ManualClock.h"
#include "support/ManualFrameClock.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

using namespace vt;

namespace {

LyricLine wordLine(double start)
{
    LyricLine line;
    const QStringList words =
        QStringLiteral("never gonna give you up never gonna let you down").split(QLatin1Char(' '));
    for (int i = 0; i < words.size(); ++i) {
        const QString text = words[i] + (i + 1 < words.size() ? QStringLiteral(" ") : QString());
        line.words.append(LyricWord{QUuid::createUuid(), text, start + 0.3 * i, start + 0.3 * (i + 1)});
        line.text += text;
    }
    line.start = start;
    line.end = start + 0.3 * double(words.size());
    return line;
}

constexpr double lineLength = 3.2;

// The sung part of a word line: its ten words of 0.3 s.
constexpr double wordLineLength = 3.0;

// A word-timed song of `lines` lines, one every 3.2 s.
LyricsTimeline wordSong(int lines)
{
    LyricsTimeline song;
    song.kind = LyricSyncKind::word;
    song.provider = QStringLiteral("Spicy Lyrics");
    for (int i = 0; i < lines; ++i) {
        song.lines.append(wordLine(1 + lineLength * i));
    }
    return song;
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
    QImage target;

    Column(LyricsTimeline song, double position, bool playing, LyricsAnimation style = LyricsAnimation::word,
           QSize size = QSize(600, 400))
        : target(size, QImage::Format_ARGB32_Premultiplied)
    {
        MusicSnapshot snapshot;
        // Past the song's last line.
        snapshot.duration = std::max(300.0, song.lines.isEmpty() ? 0.0 : song.lines.last().end.value_or(0) + 10);
        host.setSnapshot(snapshot);
        host.setStyle(style);
        host.setLyrics(std::move(song));
        host.setPosition(position);
        host.setPlaying(playing);
        stack = std::make_unique<LyricsStack>(host, clock, nullptr, &frames, &accessibility);
        stack->resize(size);
        stack->show();
        settle();
        // Let the rows settle and the caches fill.
        for (int i = 0; i < 60; ++i) {
            step();
        }
    }

    void advanceFrame()
    {
        clock.advance(1.0 / 60);
        frames.advance(1.0 / 60);
        settle();
    }

    // Moves one frame on; returns the milliseconds the paint took.
    double step()
    {
        advanceFrame();
        target.fill(Qt::transparent);
        const auto begin = std::chrono::steady_clock::now();
        QPainter painter(&target);
        stack->paintColumn(painter, frames.now());
        painter.end();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }

    // One frame on, painted as the window paints it: from the column's layer.
    void windowFrame()
    {
        advanceFrame();
        stack->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
    }

    // Runs on to the next line start and through the glide that follows,
    // with the report the model publishes twice a second among them;
    // returns the milliseconds the line change took.
    double lineChange(double lineLength)
    {
        // Untimed: the quiet frames up to just before the next line.
        const double position = host.interpolatedPosition();
        const double next = 1 + lineLength * (std::floor((position - 1) / lineLength) + 1);
        while (host.interpolatedPosition() < next - 1.0 / 60) {
            windowFrame();
        }
        const auto begin = std::chrono::steady_clock::now();
        // The boundary, and the half second of glide and fades after it.
        for (int frame = 0; frame < 32; ++frame) {
            if (frame == 16) {
                host.setPosition(host.interpolatedPosition());
            }
            windowFrame();
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }
};

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    // A round preempted by the other work of a busy machine says nothing of
    // the column.
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// One frame of a 60-line column with one active word-timed line; the
// column is expected to paint it in under 2 ms.
void paintFrameWithActiveWordLine(benchmark::State& state)
{
    Column column(wordSong(60), 30.2, state.range(0) != 0);
    std::vector<double> frames;
    for (auto _ : state) {
        frames.push_back(column.step());
    }
    const double perFrame = median(frames);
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

// The resident memory of the process, in MiB.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

const QStringList verses{
    QStringLiteral("We were dancing in the kitchen light"),
    QStringLiteral("Every word you said still rings"),
    QStringLiteral("Hold on, hold on, the night is long and the road goes on without us"),
    QStringLiteral("Oh"),
    QStringLiteral("And I would give it all to hear you call my name once more"),
};

// Line-timed lines of 3.2 s back to back, as an LRCLIB record gives them;
// like a song's, no two are quite the same.
LyricsTimeline syncedSong(int lines)
{
    LyricsTimeline song;
    song.kind = LyricSyncKind::line;
    song.provider = QStringLiteral("LRCLIB");
    for (int i = 0; i < lines; ++i) {
        LyricLine line;
        line.text = QStringLiteral("%1 (%2)").arg(verses[i % verses.size()]).arg(i);
        line.start = 1 + lineLength * i;
        line.end = 1 + lineLength * (i + 1);
        song.lines.append(line);
    }
    return song;
}

// The medians of the rounds of a 60-line and a 10,000-line song, with their
// ratio and its bound, as counters named from `unit`; returns the medians.
std::pair<double, double> countAgainstShortSong(benchmark::State& state, const std::string& unit,
                                                const std::vector<double>& shortTimes,
                                                const std::vector<double>& longTimes, double bound)
{
    const double shortMs = median(shortTimes);
    const double longMs = median(longTimes);
    state.counters[unit + "_60_lines"] = shortMs;
    state.counters[unit + "_10000_lines"] = longMs;
    state.counters["ratio"] = shortMs > 0 ? longMs / shortMs : 0;
    state.counters["ratio_bound"] = bound;
    return {shortMs, longMs};
}

// A line change in the middle of a 10,000-line song against one in the middle
// of a 60-line song, in alternating rounds of the same run: the long song may
// cost at most twice as much.
void lineChangeInALongSong(benchmark::State& state)
{
    Column shortSong(syncedSong(60), 1 + lineLength * 30 + 1, true, LyricsAnimation::line);
    Column longSong(syncedSong(10000), 1 + lineLength * 5000 + 1, true, LyricsAnimation::line);
    std::vector<double> shortTimes;
    std::vector<double> longTimes;
    for (auto _ : state) {
        const double shortTime = shortSong.lineChange(lineLength);
        const double longTime = longSong.lineChange(lineLength);
        shortTimes.push_back(shortTime);
        longTimes.push_back(longTime);
        state.SetIterationTime((shortTime + longTime) / 1000);
    }
    const auto [shortMs, longMs] = countAgainstShortSong(state, "ms", shortTimes, longTimes, 2);
    if (longSong.stack->activeIndex() < 5000 || shortSong.stack->activeIndex() < 30) {
        state.SkipWithError("the songs did not move on");
    } else if (longMs > 2 * shortMs) {
        state.SkipWithError("a line change in the long song cost more than twice as much");
    }
}
BENCHMARK(lineChangeInALongSong)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

// A song whose second line is `text`, shown and painted for a second.
struct OneLongLine {
    double loadMs = 0;
    double residentGrowthMiB = 0;
    qreal rowHeight = 0;
};

OneLongLine showLine(const QString& text)
{
    LyricsTimeline song = syncedSong(3);
    song.lines[1].text = text;
    const double before = residentMiB();
    const auto begin = std::chrono::steady_clock::now();
    OneLongLine out;
    {
        Column column(song, 2, true, LyricsAnimation::line);
        out.loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        // On into the long line, while its row glides to the centre.
        for (int frame = 0; frame < 240; ++frame) {
            column.windowFrame();
        }
        out.residentGrowthMiB = residentMiB() - before;
        out.rowHeight = column.stack->document().frame(1)->height();
    }
    return out;
}

// One line of 100 kB (an edited record) against a line of the characters a
// row lays out, in the same run: the long line may take at most half as long
// again, and 32 MiB (it took 500 MiB when its row held every character).
void oneHundredKilobyteLine(benchmark::State& state)
{
    const QString words = QStringLiteral("and the night goes on forever ");
    QString huge;
    while (huge.size() < 100 * 1024) {
        huge += words;
    }
    const QString prefix = huge.left(500);
    std::vector<double> prefixTimes;
    std::vector<double> hugeTimes;
    OneLongLine shown;
    OneLongLine peer;
    for (auto _ : state) {
        peer = showLine(prefix);
        shown = showLine(huge);
        prefixTimes.push_back(peer.loadMs);
        hugeTimes.push_back(shown.loadMs);
        state.SetIterationTime((peer.loadMs + shown.loadMs) / 1000);
    }
    const double prefixMs = median(prefixTimes);
    const double hugeMs = median(hugeTimes);
    state.counters["load_ms_500_chars"] = prefixMs;
    state.counters["load_ms_100_kB"] = hugeMs;
    state.counters["rss_growth_MiB_100_kB"] = shown.residentGrowthMiB;
    state.counters["rss_growth_MiB_500_chars"] = peer.residentGrowthMiB;
    state.counters["row_height"] = shown.rowHeight;
    if (shown.rowHeight != peer.rowHeight) {
        state.SkipWithError("the 100 kB line was not cut to the characters a row lays out");
    } else if (hugeMs > 1.5 * prefixMs + 5) {
        state.SkipWithError("the 100 kB line took more than half as long again");
    } else if (shown.residentGrowthMiB > 32) {
        state.SkipWithError("the 100 kB line took more than 32 MiB");
    }
}
BENCHMARK(oneHundredKilobyteLine)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The minor page faults of the process so far: memory touched for the first
// time.
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The player's column beside a cover: 288 points wide, as in the 640 x 440
// panel.
const QSize besideCover(288, 300);

// A word-timed song played on, one line after another, painted as the window
// paints the column while the cover's background moves under it (the whole
// column every frame, through its layer): each round is one line of 3.2 s,
// its change of line with the glide and the rows easing to their new looks,
// and the steady frames of the sung line after it. Against the floor of the
// same frames of the same area filled and copied, in alternating rounds of
// the same run.
void wordSongLineByLine(benchmark::State& state)
{
    const auto style = LyricsAnimation(state.range(0));
    // A moment before line 10 starts.
    Column column(wordSong(80), 1 + lineLength * 10 - 0.3, true, style, besideCover);
    QImage plain(besideCover, QImage::Format_ARGB32_Premultiplied);
    QImage target(besideCover, QImage::Format_ARGB32_Premultiplied);
    const auto time = [](const auto& work) {
        const auto begin = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    };
    const int framesPerLine = int(std::lround(lineLength * 60));
    std::vector<double> lines;
    std::vector<double> steady;
    std::vector<double> floors;
    const long faults = minorFaults();
    const int renders = column.stack->rowRenderCount();
    const int blurs = column.stack->rowBlurCount();
    for (auto _ : state) {
        double line = 0;
        for (int frame = 0; frame < framesPerLine; ++frame) {
            column.advanceFrame();
            const double ms =
                time([&] { column.stack->render(&column.target, QPoint(), QRegion(), QWidget::DrawChildren); });
            line += ms;
            // Past the glide and the tweens: the sung line alone moves.
            if (frame >= 60) {
                steady.push_back(ms);
            }
        }
        double floor = 0;
        for (int frame = 0; frame < framesPerLine; ++frame) {
            floor += time([&] {
                plain.fill(Qt::transparent);
                QPainter painter(&target);
                painter.drawImage(0, 0, plain);
            });
        }
        lines.push_back(line);
        floors.push_back(floor);
        state.SetIterationTime((line + floor) / 1000);
    }
    const double rounds = double(lines.size());
    state.counters["ms_per_line"] = median(lines);
    state.counters["ms_floor_per_line"] = median(floors);
    state.counters["ratio_to_floor"] = median(floors) > 0 ? median(lines) / median(floors) : 0;
    state.counters["ms_steady_frame"] = median(steady);
    state.counters["page_faults_per_line"] = double(minorFaults() - faults) / rounds;
    state.counters["renders_per_line"] = (column.stack->rowRenderCount() - renders) / rounds;
    state.counters["blurs_per_line"] = (column.stack->rowBlurCount() - blurs) / rounds;
    if (column.stack->activeIndex() < 10 + int(rounds) - 1 || column.stack->singingIndices().size() != 1) {
        state.SkipWithError("the song did not move on");
    }
}
BENCHMARK(wordSongLineByLine)
    ->Arg(int(LyricsAnimation::word))
    ->Arg(int(LyricsAnimation::soft))
    ->UseManualTime()
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);

// The processor time of this thread, in milliseconds: on a loaded machine
// the wall clock also counts the time other work took the core.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

// Where the line after the one playing at `position` starts.
double nextLineStart(double position)
{
    return 1 + lineLength * (std::floor((position - 1) / lineLength) + 1);
}

// The steady frames of a sung line in two players' columns, painted as the
// window paints them, with the report the model publishes twice a second:
// each column runs on into its next line and past the glide, then both go
// through the frames up to just before the line's last word ends, side by
// side frame by frame, so that the load of a busy machine falls on both
// alike. Returns each column's thread milliseconds per frame.
std::pair<double, double> steadyLines(Column& first, Column& second)
{
    Column* const columns[] = {&first, &second};
    double ends[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const double next = nextLineStart(columns[i]->host.interpolatedPosition());
        while (columns[i]->host.interpolatedPosition() < next + 1) {
            columns[i]->windowFrame();
        }
        ends[i] = next + wordLineLength - 2.0 / 60;
    }
    double spent[2] = {0, 0};
    int frames = 0;
    while (first.host.interpolatedPosition() < ends[0] && second.host.interpolatedPosition() < ends[1]) {
        for (int i = 0; i < 2; ++i) {
            if (frames % 30 == 29) {
                columns[i]->host.setPosition(columns[i]->host.interpolatedPosition());
            }
            const double begin = threadMs();
            columns[i]->windowFrame();
            spent[i] += threadMs() - begin;
        }
        ++frames;
    }
    return {spent[0] / std::max(frames, 1), spent[1] / std::max(frames, 1)};
}

// Steady play of a 10,000-line word-timed song against a 60-line one, per
// frame, side by side in the same run: nothing a frame does may grow with
// the song, so the long song may cost at most 5 % more.
void steadyPlayInALongWordSong(benchmark::State& state)
{
    Column shortSong(wordSong(60), 1 + lineLength * 10 + 1.5, true, LyricsAnimation::word, besideCover);
    Column longSong(wordSong(10000), 1 + lineLength * 5000 + 1.5, true, LyricsAnimation::word, besideCover);
    std::vector<double> shortTimes;
    std::vector<double> longTimes;
    for (auto _ : state) {
        // Each song goes first every other round.
        const bool shortFirst = shortTimes.size() % 2 == 0;
        const auto [first, second] = shortFirst ? steadyLines(shortSong, longSong) : steadyLines(longSong, shortSong);
        shortTimes.push_back(shortFirst ? first : second);
        longTimes.push_back(shortFirst ? second : first);
        state.SetIterationTime((first + second) / 1000);
    }
    const auto [shortMs, longMs] = countAgainstShortSong(state, "ms_frame", shortTimes, longTimes, 1.05);
    const int rounds = int(shortTimes.size());
    if (longSong.stack->activeIndex() < 5000 + rounds || shortSong.stack->activeIndex() < 10 + rounds
        || longSong.stack->singingIndices().size() != 1) {
        state.SkipWithError("the songs did not move on");
    } else if (longMs > 1.05 * shortMs) {
        state.SkipWithError("a steady frame of the long song cost more than 5 % more");
    }
}
BENCHMARK(steadyPlayInALongWordSong)->UseManualTime()->Iterations(32)->Unit(benchmark::kMillisecond);

} // namespace
