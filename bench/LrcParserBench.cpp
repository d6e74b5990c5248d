/*
 * Times two lyrics parsers on text built in memory before the timed loop, so string building stays
 * out of the figures. Each benchmark first parses its text once and checks the shape of the
 * result, so that input the parser rejects ends in an error instead of a misleadingly fast time.
 */
#include "lyrics/LrcParser.h"
#include "lyrics/LyricsfileParser.h"

#include <benchmark/benchmark.h>

using namespace vt;

namespace {

// A long song: 120 timed lines with a few tags and blank gaps among them.
QString lrcText()
{
    QString text = QStringLiteral("[ar:Someone]\n[ti:A long song]\n[length:05:00]\n");
    for (int i = 0; i < 117; ++i) {
        // Hundredths of a second, 2.5 s apart: i = 25 gives 6250, written [01:02.50]. The last, i
        // = 116, gives [04:50.00], still inside the 300 passed to the parser.
        const int centis = i * 250;
        text += QStringLiteral("[%1:%2.%3]Line number %4 of the song\n")
                    .arg(centis / 6000, 2, 10, QLatin1Char('0'))
                    .arg(centis / 100 % 60, 2, 10, QLatin1Char('0'))
                    .arg(centis % 100, 2, 10, QLatin1Char('0'))
                    .arg(i);
    }
    return text;
}

// 60 text lines: a comment and a heading, then line entries with their
// times and words.
QString lyricsfileText()
{
    QString text = QStringLiteral("# exported\nlines:\n");
    // Counts text lines, the two above included. A full entry adds ten, so five entries reach 52
    // and the sixth stops at 60 after two words.
    int written = 2;
    for (int line = 0; written < 60; ++line) {
        const int start = line * 3000;
        text += QStringLiteral("  - text: \"Line %1 of the song\"\n    start_ms: %2\n    end_ms: %3\n    words:\n")
                    .arg(line)
                    .arg(start)
                    .arg(start + 2800);
        written += 4;
        for (int word = 0; word < 3 && written < 60; ++word, written += 2) {
            text +=
                QStringLiteral("      - text: \"word%1 \"\n        start_ms: %2\n").arg(word).arg(start + word * 700);
        }
    }
    return text;
}

} // namespace

static void parseLrc120Lines(benchmark::State& state)
{
    const QString text = lrcText();
    // The three tag lines must not come out as lyric lines.
    if (LRCParser::parse(text, 300).lines.size() != 117) {
        state.SkipWithError("the LRC text does not parse as expected");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(LRCParser::parse(text, 300));
    }
}
BENCHMARK(parseLrc120Lines)->Unit(benchmark::kMicrosecond);

static void parseLyricsfile60Lines(benchmark::State& state)
{
    const QString text = lyricsfileText();
    const std::optional<LyricsTimeline> parsed = LyricsfileParser::parse(text);
    // The first entry is checked for three words because the sixth is cut short.
    if (!parsed || parsed->lines.size() != 6 || parsed->lines.first().words.size() != 3) {
        state.SkipWithError("the Lyricsfile text does not parse as expected");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(LyricsfileParser::parse(text));
    }
}
BENCHMARK(parseLyricsfile60Lines)->Unit(benchmark::kMicrosecond);
