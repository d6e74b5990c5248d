/*
 * Pins how lyric timing becomes what is shown: which lines are active at a position, when the
 * lyrics are over, where pauses get a line, and how words split into letters and groups. The
 * helpers build small timelines, and the tests hand them to LyricMotion's functions together with
 * positions and durations in seconds, keeping no state from one test to the next. Several limits
 * are held by a pair of values, one on each side, so moving only one of a pair loses the boundary.
 */
#include "model/LyricMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vt;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

LyricLine line(std::optional<double> start, std::optional<double> end, const QString& text = QStringLiteral("la"))
{
    LyricLine l;
    l.text = text;
    l.start = start;
    l.end = end;
    return l;
}

// The id is new on each call, so words with equal text and times still differ. A test that
// compares ids has to keep the word it made.
LyricWord word(const QString& text, double start, double end)
{
    return LyricWord{QUuid::createUuid(), text, start, end};
}

LyricsTimeline timeline(QList<LyricLine> lines, LyricSyncKind kind = LyricSyncKind::line)
{
    return LyricsTimeline{kind, std::move(lines), QStringLiteral("test")};
}

} // namespace

TEST(LyricMotionTest, IntroAndActiveIndex)
{
    // An intro needs a first start of at least 5 s. At 2 s a line starting at 4.99 is already the
    // active one although it has not begun, while one starting at 5.0 gives the intro's index, -1.
    EXPECT_EQ(LyricMotion::activeIndex(timeline({line(4.99, 6)}), 2), 0);
    EXPECT_EQ(LyricMotion::activeIndex(timeline({line(5.0, 6)}), 2), -1);
    EXPECT_EQ(LyricMotion::activeIndex(timeline({line(5.0, 6)}), 5.0), 0) << "at the first start the intro is over";

    LyricLine wordsOnly = line(std::nullopt, std::nullopt);
    // A plain minimum over the two starts would give -2, and position 6 would then lie past the
    // first lyric instead of in the intro.
    wordsOnly.words = {word(QStringLiteral("a "), 7, 8), word(QStringLiteral("b"), -2, 9)};
    EXPECT_EQ(LyricMotion::firstLyricStart(timeline({wordsOnly}, LyricSyncKind::word)), 7.0)
        << "the first word's start stands in; negative starts are ignored";
    EXPECT_EQ(LyricMotion::activeIndex(timeline({wordsOnly}, LyricSyncKind::word), 6), -1);
    // Static text has no first start, even when its lines carry times.
    EXPECT_EQ(LyricMotion::firstLyricStart(timeline({line(1, 2)}, LyricSyncKind::staticText)), std::nullopt);

    const auto overlapping = timeline({line(10, 14), line(12, 16)});
    // Both spans, 10 to 14 and 12 to 16, hold 13 s. The single index takes the earlier line, the
    // set keeps both.
    EXPECT_EQ(LyricMotion::activeIndex(overlapping, 13), 0);
    EXPECT_EQ(LyricMotion::activeIndices(overlapping, 13, 0), (QSet<int>{0, 1}));

    const auto gap = timeline({line(1, 2), line(3, 4), line(8, 9)});
    EXPECT_EQ(LyricMotion::activeIndices(gap, 5, 0), (QSet<int>{1})) << "a gap falls back to the line already started";

    const auto intro = timeline({line(6, 8)});
    EXPECT_EQ(LyricMotion::activeIndices(intro, 1, 100), (QSet<int>{-1}));
    // An unusable position gives an empty set, not the -1 that marks the intro.
    EXPECT_TRUE(LyricMotion::activeIndices(intro, notANumber, 100).isEmpty());

    const auto untimed =
        timeline({line(std::nullopt, std::nullopt), line(std::nullopt, std::nullopt)}, LyricSyncKind::staticText);
    EXPECT_EQ(LyricMotion::activeIndices(untimed, 10, 200), (QSet<int>{0}));
}

TEST(LyricMotionTest, LyricsHaveEnded)
{
    struct Case {
        const char* name;
        LyricsTimeline lines;
        double duration;
        double notYet;
        // Position from which the lyrics count as over. Without a value the case has no end, and
        // notYet is then a position far beyond any line.
        std::optional<double> endsAt;
    };
    const auto endsAt150 = timeline({line(0, 10), line(140, 150)});
    const auto endsNearTheEnd = timeline({line(0, 10), line(190, 199.9)});
    const auto untimed = timeline({line(std::nullopt, std::nullopt)}, LyricSyncKind::staticText);
    // The end is the earlier of the last line's end and the duration less 0.25 s: 150 against
    // 199.75 gives 150, and 199.9 against 199.75 gives 199.75. A duration of 0 leaves only the
    // line's end, and untimed lines leave only the duration. With a duration of 0.2 the
    // subtraction goes below zero, and then not even the line's end at 150 counts.
    const Case cases[] = {
        {"duration after the last line", endsAt150, 200, 149.99, 150},
        {"last line close to the end", endsNearTheEnd, 200, 199.74, 199.75},
        {"no duration: the last end", endsAt150, 0, 149.99, 150},
        {"untimed with a duration", untimed, 200, 199.74, 199.75},
        {"untimed without a duration", untimed, 0, 1e9, std::nullopt},
        {"a tiny duration never ends", endsAt150, 0.2, 1e9, std::nullopt},
        {"an end before its start is ignored", timeline({line(10, 5)}), 0, 1e9, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(LyricMotion::lyricsHaveEnded(c.lines, c.notYet, c.duration)) << c.name;
        if (c.endsAt) {
            EXPECT_TRUE(LyricMotion::lyricsHaveEnded(c.lines, *c.endsAt, c.duration)) << c.name;
            // After the end the set is empty; the fallback to the line already started holds for
            // gaps only.
            EXPECT_TRUE(LyricMotion::activeIndices(c.lines, *c.endsAt, c.duration).isEmpty()) << c.name;
        }
    }
    EXPECT_FALSE(LyricMotion::lyricsHaveEnded(endsAt150, notANumber, 200));
    // Without lines there is nothing to end, even at 10 s of a 5 s track.
    EXPECT_FALSE(LyricMotion::lyricsHaveEnded(timeline({}), 10, 5));
}

TEST(LyricMotionTest, InterludesFillLongGapsOnly)
{
    // The pause from 3 to 8.5 lasts 5.5 s and gets a line that spans it exactly. The one from 3 to
    // 7.9 further down lasts 4.9 s and gets none.
    const LyricsTimeline withGap = LyricMotion::withInterludes(timeline({line(0, 3), line(8.5, 10)}));
    ASSERT_EQ(withGap.lines.size(), 3);
    EXPECT_EQ(withGap.lines[1].text, QStringLiteral("\u2022\u2022\u2022"));
    EXPECT_EQ(withGap.lines[1].start, 3.0);
    EXPECT_EQ(withGap.lines[1].end, 8.5);
    EXPECT_TRUE(withGap.lines[1].words.isEmpty());
    EXPECT_EQ(withGap.provider, QStringLiteral("test"));

    EXPECT_EQ(LyricMotion::withInterludes(timeline({line(0, 3), line(7.9, 10)})).lines.size(), 2);
    // Counted from the line just before, 12 to 21 would be a gap of 9 s. Counted from the latest
    // end so far, 20, it is 1 s.
    EXPECT_EQ(LyricMotion::withInterludes(timeline({line(0, 20), line(10, 12), line(21, 22)})).lines.size(), 3)
        << "the running end only grows, so an overlap hides the gap";
    EXPECT_EQ(LyricMotion::withInterludes(timeline({line(30, 31)})).lines.size(), 1)
        << "no interlude before the first line";
    EXPECT_EQ(LyricMotion::withInterludes(timeline({line(0, 1), line(10, 11)}, LyricSyncKind::staticText)).lines.size(),
              2);
}

TEST(LyricMotionTest, SettledPosition)
{
    const LyricLine ending = line(20, 30);
    // Until the line's end the answer is 0; from then on it is that end, however far playback has
    // moved past it.
    EXPECT_EQ(LyricMotion::settledPosition(ending, 29), 0);
    EXPECT_EQ(LyricMotion::settledPosition(ending, 30), 30);
    EXPECT_EQ(LyricMotion::settledPosition(ending, 31), 30);
    EXPECT_EQ(LyricMotion::settledPosition(ending, notANumber), 0);
    LyricLine byWords = line(std::nullopt, std::nullopt);
    byWords.words = {word(QStringLiteral("a "), 1, 2), word(QStringLiteral("b"), 2, 4)};
    // The line has no end of its own, so the last word's end stands in.
    EXPECT_EQ(LyricMotion::settledPosition(byWords, 5), 4);
}

TEST(LyricMotionTest, LettersShareTheSpanLessAHoldTail)
{
    // The word lasts 2 s and its last 0.25 s is the hold tail. The other 1.75 s are shared by four
    // letters, 0.4375 s each, so the last letter ends at 11.75 and not at 12.
    const LyricWord held = word(QStringLiteral("word"), 10, 12);
    const auto letters = LyricMotion::letters(held);
    ASSERT_EQ(letters.size(), 4);
    const QString prefix = held.id.toString(QUuid::WithoutBraces).toUpper();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(letters[i].id, prefix + QStringLiteral("-%1").arg(i));
        EXPECT_DOUBLE_EQ(letters[i].start, 10 + i * 0.4375);
        EXPECT_DOUBLE_EQ(letters[i].end, 10 + (i + 1) * 0.4375);
    }
    EXPECT_EQ(letters[2].text, QStringLiteral("r"));
    EXPECT_DOUBLE_EQ(letters.back().end, 11.75);

    const auto single = LyricMotion::letters(word(QStringLiteral("a"), 1, 1.4));
    ASSERT_EQ(single.size(), 1);
    // The tail shrinks with short words: here it is 0.1 s of 0.4 s.
    EXPECT_DOUBLE_EQ(single[0].end, 1.3);
    EXPECT_TRUE(LyricMotion::letters(word(QStringLiteral(""), 1, 2)).isEmpty());
    EXPECT_EQ(LyricMotion::letters(word(QStringLiteral("e\u0301a"), 0, 1)).size(), 2)
        << "a letter is a grapheme cluster";
}

TEST(LyricMotionTest, GroupsFollowTheLinesSpacing)
{
    LyricLine hello = line(0, 3, QStringLiteral("Hello world"));
    // Joined, the words spell the line, and its one space divides them, so "Hel" and "lo " become
    // syllables of one group.
    hello.words = {word(QStringLiteral("Hel"), 0, 0.5), word(QStringLiteral("lo "), 0.5, 1),
                   word(QStringLiteral("world"), 1, 3)};
    const auto groups = LyricMotion::groups(hello);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].syllables.size(), 2);
    EXPECT_EQ(groups[0].id(), hello.words[0].id);
    EXPECT_EQ(groups[1].syllables.size(), 1);

    LyricLine comma = hello;
    comma.text = QStringLiteral("Hello, world");
    EXPECT_EQ(LyricMotion::groups(comma).size(), 3) << "words that do not spell the line stand alone";

    LyricLine padded = hello;
    padded.text = QStringLiteral("  Hello world\t");
    EXPECT_EQ(LyricMotion::groups(padded).size(), 2);

    EXPECT_TRUE(LyricMotion::groups(line(0, 1)).isEmpty());

    LyricLine accented = line(0, 2, QStringLiteral("café"));
    accented.words = {word(QStringLiteral("café"), 0, 2)};
    // An accented word gets no held letters, while the plain spelling gets four, stored under the
    // word's id.
    EXPECT_TRUE(LyricMotion::groups(accented)[0].heldLetters.isEmpty());
    LyricLine plain = line(0, 2, QStringLiteral("cafe"));
    plain.words = {word(QStringLiteral("cafe"), 0, 2)};
    EXPECT_EQ(LyricMotion::groups(plain)[0].heldLetters.value(plain.words[0].id).size(), 4);
}

TEST(LyricMotionTest, LetterAnimationNeedsASecondAcrossTheGroup)
{
    // The length is judged across the group: 0 to 0.9 falls short of a second, 0 to 1.0 reaches
    // it, though no single word does. The held letters exist in the short group too, so their
    // presence alone does not decide.
    LyricMotion::WordGroup quick({word(QStringLiteral("ab"), 0, 0.45), word(QStringLiteral("cd"), 0.45, 0.9)});
    EXPECT_EQ(quick.heldLetters.size(), 2);
    EXPECT_FALSE(LyricMotion::usesLetterAnimation(quick));
    LyricMotion::WordGroup held({word(QStringLiteral("ab"), 0, 0.5), word(QStringLiteral("cd"), 0.5, 1.0)});
    EXPECT_TRUE(LyricMotion::usesLetterAnimation(held));
    LyricMotion::WordGroup broken({word(QStringLiteral("ab"), notANumber, 2)});
    EXPECT_FALSE(LyricMotion::usesLetterAnimation(broken));
}
