#include "lyricview/CompositedLyricView.h"
#include "lyricview/LyricGlyphs.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vt;

namespace {

LyricWord word(const QString& text, double start, double end)
{
    return LyricWord{QUuid::createUuid(), text, start, end};
}

// Ten words of half a second each, a different run of them for every
// `variant`; every fourth is held long enough to be drawn letter by letter.
LyricLine tenWordLine(double start, int variant = 0)
{
    static const QStringList vocabulary =
        QStringLiteral("every single night I dream of you across the sea and all the quiet morning light comes "
                       "rolling over silver water where we used to wander slowly under skies of burning gold")
            .split(QLatin1Char(' '));
    QStringList words;
    for (int i = 0; i < 10; ++i) {
        words.append(vocabulary[(variant * 7 + i) % vocabulary.size()]);
    }
    LyricLine line;
    double at = start;
    for (int i = 0; i < words.size(); ++i) {
        const QString text = words[i] + (i + 1 < words.size() ? QStringLiteral(" ") : QString());
        const double length = i % 4 == 3 ? 1.2 : 0.5;
        line.words.append(word(text, at, at + length));
        line.text += text;
        at += length;
    }
    line.start = start;
    line.end = at;
    return line;
}

// The budgets the line is held to, shown beside the measured time.
constexpr double frameBudgetMs = 1.0;
constexpr double songBudgetMs = 20.0;

} // namespace

// One frame of the sung line at 48 px on a scale-2 screen: the word style
// with its glow, mid-line. The peer is the same text drawn as one plain run.
static void activeTenWordLineFrame(benchmark::State& state)
{
    const LyricLine line = tenWordLine(0);
    CompositedLyricView view;
    view.configure(line, LyricMotion::groups(line), 48, 2, true, false, LyricsAnimation::word, false, false, false);
    view.synchronize(2.4, true, 0);
    const QSizeF size = view.sizeThatFits(800);
    QImage frame(int(std::ceil(size.width() * 2)), int(std::ceil(size.height() * 2)),
                 QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    double now = 0;
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        view.paint(painter, QRectF(QPointF(0, 0), size), now);
        now += 1.0 / 60;
        if (now > 3) {
            now = 0;
        }
    }
    state.counters["budget_ms"] = frameBudgetMs;
}
BENCHMARK(activeTenWordLineFrame)->Unit(benchmark::kMicrosecond);

static void plainTenWordLineFrame(benchmark::State& state)
{
    const LyricLine line = tenWordLine(0);
    QTextLayout layout;
    LyricGlyphs::layOut(layout, line.text, LyricGlyphs::font(48, false));
    QImage frame(1600, 240, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setPen(Qt::white);
        layout.draw(&painter, QPointF(0, 0));
    }
}
BENCHMARK(plainTenWordLineFrame)->Unit(benchmark::kMicrosecond);

// The fragments of a whole 100-line word-timed song at 48 px, scale 2.
static void buildHundredLineSong(benchmark::State& state)
{
    QList<LyricLine> lines;
    QList<QList<LyricMotion::WordGroup>> groups;
    for (int i = 0; i < 100; ++i) {
        lines.append(tenWordLine(i * 8.0, i));
        groups.append(LyricMotion::groups(lines.last()));
    }
    for (auto _ : state) {
        for (int i = 0; i < lines.size(); ++i) {
            CompositedLyricView view;
            view.configure(lines[i], groups[i], 48, 2, false, false, LyricsAnimation::word, false, false, false);
            benchmark::DoNotOptimize(view.groups().size());
        }
    }
    state.counters["budget_ms"] = songBudgetMs;
}
BENCHMARK(buildHundredLineSong)->Unit(benchmark::kMillisecond);
