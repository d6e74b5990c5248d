#include "lyrics/LyricsfileParser.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

using namespace vt;

namespace {

QString fixture(const char* name)
{
    return QString::fromUtf8(test::testData(name));
}

void expectWord(const LyricWord& word, const QString& text, double start, double end)
{
    EXPECT_EQ(word.text, text);
    EXPECT_DOUBLE_EQ(word.start, start) << word.text.toStdString();
    EXPECT_DOUBLE_EQ(word.end, end) << word.text.toStdString();
}

} // namespace

TEST(LyricsfileParserTest, ParsesLinesWordsAndTimesByIndentation)
{
    const std::optional<LyricsTimeline> timeline = LyricsfileParser::parse(fixture("lyricsfile-song.yaml"));
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->kind, LyricSyncKind::word);
    EXPECT_EQ(timeline->provider, QStringLiteral("LRCLIB"));
    // "Untimed line" has no end and goes with its words; the empty line is
    // dropped; the tab-indented entry is no line.
    ASSERT_EQ(timeline->lines.size(), 3);

    const LyricLine& hello = timeline->lines[0];
    EXPECT_EQ(hello.text, QStringLiteral("Hello world"));
    EXPECT_DOUBLE_EQ(*hello.start, 1.0);
    EXPECT_DOUBLE_EQ(*hello.end, 3.0);
    // The last word has no start: it is dropped, and "world" runs to the line end.
    ASSERT_EQ(hello.words.size(), 2);
    expectWord(hello.words[0], QStringLiteral("Hello "), 1.0, 1.5);
    expectWord(hello.words[1], QStringLiteral("world"), 1.5, 3.0);

    const LyricLine& cafe = timeline->lines[1];
    EXPECT_EQ(cafe.text, QStringLiteral("Caf\u00e9 \"quoted\""));
    // A start at three spaces belongs to the line, one at ten to the word.
    EXPECT_DOUBLE_EQ(*cafe.start, 4.0);
    EXPECT_DOUBLE_EQ(*cafe.end, 6.0);
    ASSERT_EQ(cafe.words.size(), 2);
    // Its successor starts earlier, so "late" ends where it starts; "early"
    // is followed by a word whose fractional start is absent.
    expectWord(cafe.words[0], QStringLiteral("late "), 5.5, 5.5);
    expectWord(cafe.words[1], QStringLiteral("early "), 4.5, 6.0);

    const LyricLine& bad = timeline->lines[2];
    EXPECT_EQ(bad.text, QStringLiteral("\"Bad \\q escape\""));
    EXPECT_DOUBLE_EQ(*bad.start, 9.0);
    // An end at six spaces is passed over.
    EXPECT_DOUBLE_EQ(*bad.end, 9.5);
    EXPECT_TRUE(bad.words.isEmpty());
}

TEST(LyricsfileParserTest, GivesNothingWithoutACompleteLine)
{
    const char16_t* documents[] = {
        u"",
        u"lines:\n  - text: a\n    start_ms: 1000\n",
        u"lines:\n\t- text: a\n    start_ms: 1000\n    end_ms: 2000\n",
        u"lines:\n  - text: a\n    start_ms: 1000\n    end_ms: 2.5\n",
        u"lines:\n - text: a\n    start_ms: 1000\n    end_ms: 2000\n",
    };
    for (const char16_t* document : documents) {
        EXPECT_FALSE(LyricsfileParser::parse(QStringView(document))) << QString::fromUtf16(document).toStdString();
    }
}

TEST(LyricsfileParserTest, ReadsScalarsAsQuotedJsonOrAsWritten)
{
    struct Case {
        const char16_t* line;
        const char16_t* value;
    };
    const Case cases[] = {
        {u"- text: plain words ", u"plain words"},
        {u"- text:\t\"  spaced \"", u"  spaced "},
        {u"- text: \"Beyonc\\u00e9\"", u"Beyonc\u00e9"},
        {u"- text: \"tab\\there\"", u"tab\there"},
        {u"- text: \"broken \\x\"", u"\"broken \\x\""},
        {u"- text: \"a\", \"b\"", u"\"a\", \"b\""},
        {u"- text: \"", u"\""},
        {u"- text:", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LyricsfileParser::scalar(u"- text:", QStringView(c.line)), QString::fromUtf16(c.value))
            << QString::fromUtf16(c.line).toStdString();
    }
}

TEST(LyricsfileParserTest, ReadsSignedIntegersAndCrLfDocuments)
{
    const std::optional<LyricsTimeline> timeline =
        LyricsfileParser::parse(u"lines:\r\n  - text: x\r\n    start_ms: -500\r\n    end_ms: +1500\r\n    words:\r\n"
                                u"      - text: y\r\n        start_ms: 0\r\n");
    ASSERT_TRUE(timeline);
    ASSERT_EQ(timeline->lines.size(), 1);
    EXPECT_DOUBLE_EQ(*timeline->lines[0].start, -0.5);
    EXPECT_DOUBLE_EQ(*timeline->lines[0].end, 1.5);
    ASSERT_EQ(timeline->lines[0].words.size(), 1);
    expectWord(timeline->lines[0].words[0], QStringLiteral("y"), 0, 1.5);
}
