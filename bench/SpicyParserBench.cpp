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
    return std::round(seconds * 1000) / 1000;
}

QJsonObject group(double start, int syllables, const QString& word)
{
    QJsonArray parts;
    for (int i = 0; i < syllables; ++i) {
        const double at = start + i * 0.3;
        parts.append(QJsonObject{
            {"Text", word + QString::number(i)},
            {"StartTime", ms(at)},
            {"EndTime", ms(at + 0.28)},
            {"IsPartOfWord", i % 3 == 0},
        });
    }
    return QJsonObject{{"StartTime", ms(start)}, {"EndTime", ms(start + syllables * 0.3)}, {"Syllables", parts}};
}

// A long song: 100 sung lines of 10 syllables, each with a background line.
QByteArray longSyllableReply()
{
    QJsonArray content;
    for (int line = 0; line < 100; ++line) {
        const double start = line * 3.5;
        content.append(QJsonObject{
            {"Type", "Vocal"},
            {"OppositeAligned", line % 4 == 0},
            {"Lead", group(start, 10, QStringLiteral("word"))},
            {"Background", QJsonArray{group(start + 1, 4, QStringLiteral("ooh"))}},
        });
    }
    const QJsonObject body{
        {"id", ID},
        {"Type", "Syllable"},
        {"source", "spicy_lyrics"},
        {"SongWriters", QJsonArray{"Writer One", "Writer Two"}},
        {"UploadAttribution",
         QJsonObject{{"Uploader", QJsonObject{{"username", "uploader"}, {"url", "https://profiles.example/u"}}}}},
        {"Content", content},
    };
    return QJsonDocument(QJsonObject{{"Body", body}}).toJson(QJsonDocument::Compact);
}

} // namespace

// Runs on every lyrics reply; a long song must stay well under 2 ms.
static void parseLongSyllableReply(benchmark::State& state)
{
    const QByteArray reply = longSyllableReply();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SpicyLyricsService::parse(reply, ID));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * reply.size());
}
BENCHMARK(parseLongSyllableReply)->Unit(benchmark::kMicrosecond);
