#include "lyrics/LrcParser.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vt;

namespace {

QString fixture(const char* name)
{
    QFile file(QStringLiteral(VT_TEST_DATA_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

struct Expected {
    const char* text;
    double start;
    double end;
};

void expectLines(const LyricsTimeline& timeline, const std::vector<Expected>& expected)
{
    ASSERT_EQ(timeline.lines.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const LyricLine& line = timeline.lines[qsizetype(i)];
        EXPECT_EQ(line.text, QString::fromUtf8(expected[i].text)) << i;
        ASSERT_TRUE(line.start && line.end) << i;
        EXPECT_DOUBLE_EQ(*line.start, expected[i].start) << i;
        EXPECT_DOUBLE_EQ(*line.end, expected[i].end) << i;
        EXPECT_TRUE(line.words.isEmpty()) << i;
    }
}

} // namespace

TEST(LrcParserTest, ParsesASongWithTagsBlankAndUntimedLines)
{
    const LyricsTimeline timeline = LRCParser::parse(fixture("lrc-song.lrc"), 200);
    EXPECT_EQ(timeline.kind, LyricSyncKind::line);
    EXPECT_EQ(timeline.provider, QStringLiteral("LRCLIB"));
    // Metadata tags, "[01:2]", untimed text and the blank entry at 7 s make no
    // line; only the first tag of the chorus is read.
    expectLines(timeline, {
                              {"First line", 1.5, 3.5},
                              {"Second line", 3.5, 5.5},
                              {"Third line", 5.5, 8},
                              {"Fourth", 8, 10},
                              {"[00:20.00]Chorus", 10, 7380},
                              {"Far", 7380, 7384},
                          });
}

TEST(LrcParserTest, ReadsEveryTimeFormat)
{
    struct Case {
        const char* text;
        double start;
    };
    const Case cases[] = {
        {"[01:02.5]x", 62.5},  {"[01:02.50]x", 62.5}, {"[01:02.500]x", 62.5}, {"[1:02]x", 62},
        {"[123:00.000]x", 7380}, {"[00:75]x", 75},    {"[00:00.05]x", 0.05},  {"[00:01.007]x", 1.007},
    };
    for (const Case& c : cases) {
        const LyricsTimeline timeline = LRCParser::parse(QString::fromUtf8(c.text), 0);
        ASSERT_EQ(timeline.lines.size(), 1) << c.text;
        EXPECT_DOUBLE_EQ(*timeline.lines[0].start, c.start) << c.text;
    }
    for (const char* refused : {"[01:2]x", "[ar:Someone]", "[1234:00]x", "[00:00.0000]x", "[00:01.]x", " [00:01]x", "[00:01]"}) {
        EXPECT_TRUE(LRCParser::parse(QString::fromUtf8(refused), 0).lines.isEmpty()) << refused;
    }
}

TEST(LrcParserTest, KeepsTextOrderAndEndsTheLastLineAtTheLaterOfFourSecondsOrTheTrack)
{
    expectLines(LRCParser::parse(u"[00:10]a\n[00:05]b\n[00:20]c", 0),
                {{"a", 10, 5}, {"b", 5, 20}, {"c", 20, 24}});
    expectLines(LRCParser::parse(u"[01:40]last", 102), {{"last", 100, 104}});
    expectLines(LRCParser::parse(u"[01:40]last", 180), {{"last", 100, 180}});
}

TEST(LrcParserTest, SplitsAtEveryNewlineAndTrimsOnlySpacesAndTabs)
{
    // CR LF, CR, NEL and the line separator all end a line; an ideographic
    // space is trimmed, a zero-width space is not.
    const QString text = QStringLiteral("[00:01]a\r\n[00:02]b\r[00:03]c\u0085[00:04]\u3000d\u3000\u2028[00:05]\u200Be");
    expectLines(LRCParser::parse(text, 0),
                {{"a", 1, 2}, {"b", 2, 3}, {"c", 3, 4}, {"d", 4, 5}, {"\u200B" "e", 5, 9}});
}

TEST(LrcParserTest, ABlankEntryMakesNoLineAndThePreviousLineRunsToTheNextKeptOne)
{
    expectLines(LRCParser::parse(u"[00:10]one\n[00:12.00]   \n[00:15]two", 0), {{"one", 10, 15}, {"two", 15, 19}});
    EXPECT_TRUE(LRCParser::parse(u"", 300).lines.isEmpty());
}
