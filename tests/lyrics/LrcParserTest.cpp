/*
 * Checks LRCParser::parse against two song fixtures and many short inline texts. Each call passes
 * the text and the track's duration in seconds, and most results go through expectLines, which
 * compares text, start and end in order and requires that no line has word timing. A line's end is
 * not written in the text: it comes from the start of the next kept entry once the entries are
 * sorted. The duration matters just for the last line, so many tests pass 0. No state is shared
 * between the tests.
 */
#include "lyrics/LrcParser.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

using namespace vt;

namespace {

QString fixture(const char* name)
{
    return QString::fromUtf8(test::testData(name));
}

// Times are in seconds. The text is UTF-8 and is held by pointer, so it has to outlive the
// comparison; string literals do.
struct Expected {
    const char* text;
    double start;
    double end;
};

// An ASSERT in here returns from this helper alone, so the calling test goes on after a mismatch.
void expectLines(const LyricsTimeline& timeline, const std::vector<Expected>& expected)
{
    // The loop indexes the timeline by the positions of the expected list, so the sizes must agree
    // before it runs.
    ASSERT_EQ(timeline.lines.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const LyricLine& line = timeline.lines[qsizetype(i)];
        EXPECT_EQ(line.text, QString::fromUtf8(expected[i].text)) << i;
        // Start and end may be unset, so both are required before the next two lines dereference
        // them.
        ASSERT_TRUE(line.start && line.end) << i;
        EXPECT_DOUBLE_EQ(*line.start, expected[i].start) << i;
        EXPECT_DOUBLE_EQ(*line.end, expected[i].end) << i;
        EXPECT_TRUE(line.words.isEmpty()) << i;
    }
}

} // namespace

TEST(LrcParserTest, ParsesASongWithTagsBlankAndUntimedLines)
{
    // The last tag lies at 7380 s, far past the 200 s given here, so the last line ends four
    // seconds after its start, at 7384.
    const LyricsTimeline timeline = LRCParser::parse(fixture("lrc-song.lrc"), 200);
    EXPECT_EQ(timeline.kind, LyricSyncKind::line);
    EXPECT_EQ(timeline.provider, QStringLiteral("LRCLIB"));
    // Metadata tags, "[01:2]", untimed text and the blank entry at 7 s make no
    // line; the chorus comes at both of its tags.
    expectLines(timeline,
                {
                    {"First line", 1.5, 3.5},
                    {"Second line", 3.5, 5.5},
                    {"Third line", 5.5, 8},
                    {"Fourth", 8, 10},
                    {"Chorus", 10, 20},
                    {"Chorus", 20, 7380},
                    {"Far", 7380, 7384},
                });
}

TEST(LrcParserTest, ReadsEveryTimeFormat)
{
    struct Case {
        const char* text;
        double start;
    };
    // The start is minutes times 60 plus seconds: [01:02.5] gives 60 + 2.5 = 62.5. The fraction is
    // read as a decimal, so .5, .50 and .500 are equal while .05 and .007 keep their zeros.
    // Seconds may pass 59, and minutes may have one to three digits.
    const Case cases[] = {
        {"[01:02.5]x", 62.5},    {"[01:02.50]x", 62.5}, {"[01:02.500]x", 62.5}, {"[1:02]x", 62},
        {"[123:00.000]x", 7380}, {"[00:75]x", 75},      {"[00:00.05]x", 0.05},  {"[00:01.007]x", 1.007},
    };
    for (const Case& c : cases) {
        const LyricsTimeline timeline = LRCParser::parse(QString::fromUtf8(c.text), 0);
        ASSERT_EQ(timeline.lines.size(), 1) << c.text;
        EXPECT_DOUBLE_EQ(*timeline.lines[0].start, c.start) << c.text;
    }
    // Each text breaks one rule: one digit of seconds, a tag that is no time, four digits of
    // minutes, four digits of fraction, a point without digits, a space before the tag, and a
    // valid tag with no text after it.
    for (const char* refused :
         {"[01:2]x", "[ar:Someone]", "[1234:00]x", "[00:00.0000]x", "[00:01.]x", " [00:01]x", "[00:01]"}) {
        EXPECT_TRUE(LRCParser::parse(QString::fromUtf8(refused), 0).lines.isEmpty()) << refused;
    }
}

TEST(LrcParserTest, OrdersLinesByStartAndEndsTheLastLineAtTheLaterOfFourSecondsOrTheTrack)
{
    // An entry written out of order never ends before it starts.
    expectLines(LRCParser::parse(u"[00:10]a\n[00:05]b\n[00:20]c", 0), {{"b", 5, 10}, {"a", 10, 20}, {"c", 20, 24}});
    // 01:40 is 100 s, and 100 + 4 = 104 is later than the track's end at 102.
    expectLines(LRCParser::parse(u"[01:40]last", 102), {{"last", 100, 104}});
    // Here the track's end at 180 is later than 104, so it becomes the end of the line.
    expectLines(LRCParser::parse(u"[01:40]last", 180), {{"last", 100, 180}});
}

TEST(LrcParserTest, SplitsAtEveryNewlineAndTrimsOnlySpacesAndTabs)
{
    // CR LF, CR, NEL and the line separator all end a line; an ideographic
    // space is trimmed, a zero-width space is not.
    const QString text = QStringLiteral("[00:01]a\r\n[00:02]b\r[00:03]c\u0085[00:04]\u3000d\u3000\u2028[00:05]\u200Be");
    // A line break that was not recognised would join two entries and fail the size check. With
    // duration 0 the last line gets its four seconds, from 5 to 9.
    expectLines(LRCParser::parse(text, 0),
                {{"a", 1, 2},
                 {"b", 2, 3},
                 {"c", 3, 4},
                 {"d", 4, 5},
                 {"\u200B"
                  "e",
                  5, 9}});
}

TEST(LrcParserTest, ABlankEntryMakesNoLineAndThePreviousLineRunsToTheNextKeptOne)
{
    // The entry at 12 s holds only spaces and is left out before the ends are set, so "one" lasts
    // until 15 and not until 12.
    expectLines(LRCParser::parse(u"[00:10]one\n[00:12.00]   \n[00:15]two", 0), {{"one", 10, 15}, {"two", 15, 19}});
    // Without entries a positive duration makes no line either.
    EXPECT_TRUE(LRCParser::parse(u"", 300).lines.isEmpty());
}

TEST(LrcParserTest, EveryLeadingTagOfALineGivesItsOwnEntry)
{
    struct Case {
        const char16_t* text;
        std::vector<Expected> lines;
    };
    // In the first case the entries are x at 10, x at 30 and y at 20. Sorting gives 10, 20, 30, so
    // the first x ends where y starts and the second x ends at 30 + 4 = 34.
    const Case cases[] = {
        {u"[00:10][00:30]x\n[00:20]y", {{"x", 10, 20}, {"y", 20, 30}, {"x", 30, 34}}},
        {u"[00:03][00:01.5][00:02]three", {{"three", 1.5, 2}, {"three", 2, 3}, {"three", 3, 7}}},
        // Equal starts keep the order of the text, tags of one line included.
        {u"[00:05][00:10]a\n[00:10]b\n[00:10][00:01]c",
         {{"c", 1, 5}, {"a", 5, 10}, {"a", 10, 10}, {"b", 10, 10}, {"c", 10, 14}}},
        // A blank line stays a gap at every one of its tags.
        {u"[00:01][00:04]   \n[00:02]z", {{"z", 2, 6}}},
        // Only time tags in a row count; what follows the last is the text.
        {u"[00:01][1:2]x", {{"[1:2]x", 1, 5}}},
        {u"[00:01][ar:Someone]y", {{"[ar:Someone]y", 1, 5}}},
        {u"[00:01] [00:02]spaced", {{"[00:02]spaced", 1, 5}}},
    };
    for (const Case& c : cases) {
        // expectLines reports just the index of a line, so the trace adds the input text that
        // tells which case failed.
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        expectLines(LRCParser::parse(QStringView(c.text), 0), c.lines);
    }
}

// The expected list shows how ends follow from sorting: "hold" is sung at 48.30 and lasts until
// the next verse at 65.20, although that verse may stand elsewhere in the text. The last line
// starts at 170.20, and since 174.20 is before the track's end, it runs to 185.
TEST(LrcParserTest, AChorusWrittenOnceIsSungAtEachOfItsTimes)
{
    const char* ferry = "The ferry's horn is calling out across the bay";
    const char* gulls = "The gulls have gone to sleep along the quay";
    const char* letter = "I kept your letter folded in my coat";
    const char* ink = "The ink has run but I still know every note";
    const char* lights = "Harbour lights, burning low";
    const char* guide = "Guide me home through the undertow";
    const char* go = "Harbour lights, don't you go";
    const char* hold = "Hold on till the morning glow";
    const char* tide = "The tide came in and took the sand away";
    const char* lanterns = "The lanterns swing like they did yesterday";
    const char* sea = "You said the sea would always bring me back";
    const char* waves = "I count the waves along the harbour track";
    const char* fog = "And if the fog rolls in tonight";
    const char* flicker = "I'll follow every flicker of the light";
    const char* oh = "Oh, oh, the harbour lights";
    const char* outro = "Hold on, hold on till the morning glow";

    // 14 sung lines, the chorus among them with up to three tags: 24 entries,
    // the chorus back after each verse.
    expectLines(
        LRCParser::parse(fixture("lrc-repeated-chorus.lrc"), 185),
        {
            {ferry, 12.40, 17.85},   {gulls, 17.85, 23.10},     {letter, 23.10, 28.62},  {ink, 28.62, 34.20},
            {lights, 34.20, 38.90},  {guide, 38.90, 43.55},     {go, 43.55, 48.30},      {hold, 48.30, 65.20},
            {tide, 65.20, 70.65},    {lanterns, 70.65, 76.05},  {sea, 76.05, 81.50},     {waves, 81.50, 88.75},
            {lights, 88.75, 93.45},  {guide, 93.45, 98.10},     {go, 98.10, 102.85},     {hold, 102.85, 112.30},
            {fog, 112.30, 117.70},   {flicker, 117.70, 136.90}, {oh, 136.90, 151.40},    {lights, 151.40, 156.10},
            {guide, 156.10, 160.80}, {go, 160.80, 165.50},      {outro, 165.50, 170.20}, {outro, 170.20, 185},
        });
}
