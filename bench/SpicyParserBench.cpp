/*
 * Times SpicyLyricsService::parse on a made-up reply for a long song. group() builds one run of
 * timed syllables, longSyllableReply() puts such runs into a compact JSON document, and the
 * benchmark parses those same bytes on every pass. The reply is built before the loop starts, so
 * only parsing is timed.
 */
#include "lyrics/SpicyLyricsService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vt;

namespace {

const QString ID = QStringLiteral("0123456789abcdefABCDEF");

// Times as the service writes them: seconds with at most three decimals.
double ms(double seconds)
{
    // Plain sums of doubles miss the short decimal: 3 * 0.3 gives 0.8999999999999999, which
    // becomes 900 ms here and then 0.9.
    return std::round(seconds * 1000) / 1000;
}

QJsonObject group(double start, int syllables, const QString& word)
{
    QJsonArray parts;
    for (int i = 0; i < syllables; ++i) {
        // A syllable starts every 0.3 s and lasts 0.28 s: from a start of 3.5, syllable 2 runs
        // from 4.1 to 4.38.
        const double at = start + i * 0.3;
        parts.append(QJsonObject{
            {QStringLiteral("Text"), QString(word + QString::number(i))},
            {QStringLiteral("StartTime"), ms(at)},
            {QStringLiteral("EndTime"), ms(at + 0.28)},
            {QStringLiteral("IsPartOfWord"), i % 3 == 0},
        });
    }
    return QJsonObject{{QStringLiteral("StartTime"), ms(start)},
                       {QStringLiteral("EndTime"), ms(start + syllables * 0.3)},
                       {QStringLiteral("Syllables"), parts}};
}

// A long song: 100 sung lines of 10 syllables, each with a background line.
QByteArray longSyllableReply()
{
    QJsonArray content;
    for (int line = 0; line < 100; ++line) {
        const double start = line * 3.5;
        content.append(QJsonObject{
            {QStringLiteral("Type"), QStringLiteral("Vocal")},
            {QStringLiteral("OppositeAligned"), line % 4 == 0},
            {QStringLiteral("Lead"), group(start, 10, QStringLiteral("word"))},
            {QStringLiteral("Background"), QJsonArray{group(start + 1, 4, QStringLiteral("ooh"))}},
        });
    }
    const QJsonObject body{
        {QStringLiteral("id"), ID},
        {QStringLiteral("Type"), QStringLiteral("Syllable")},
        {QStringLiteral("source"), QStringLiteral("spicy_lyrics")},
        {QStringLiteral("SongWriters"), QJsonArray{QStringLiteral("Writer One"), QStringLiteral("Writer Two")}},
        {QStringLiteral("UploadAttribution"),
         QJsonObject{{QStringLiteral("Uploader"),
                      QJsonObject{{QStringLiteral("username"), QStringLiteral("uploader")},
                                  {QStringLiteral("url"), QStringLiteral("https://profiles.example/u")}}}}},
        {QStringLiteral("Content"), content},
    };
    return QJsonDocument(QJsonObject{{QStringLiteral("Body"), body}}).toJson(QJsonDocument::Compact);
}

} // namespace

// Runs on every lyrics reply; a long song must stay well under 2 ms.
static void parseLongSyllableReply(benchmark::State& state)
{
    const QByteArray reply = longSyllableReply();
    for (auto _ : state) {
        // Without this the compiler could drop a parse whose result nobody reads.
        benchmark::DoNotOptimize(SpicyLyricsService::parse(reply, ID));
    }
    // Set after the loop, when the iteration count is final; it adds a bytes-per-second figure to
    // the report.
    state.SetBytesProcessed(int64_t(state.iterations()) * reply.size());
}
BENCHMARK(parseLongSyllableReply)->Unit(benchmark::kMicrosecond);
