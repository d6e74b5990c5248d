/*
 * Holds the timing index to the plain walks over every line, which serve as the reference for the
 * active line, the set of active lines, the delay to the next boundary and whether the lyrics have
 * ended. Hand-written songs and random ones are probed at positions on, beside and between their
 * line times. A last test changes songs under one reused index and checks that its answers follow.
 */
#include "lyricview/LyricTimingIndex.h"
#include "lyricview/LyricBoundarySchedule.h"

#include "model/LyricMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

using namespace vt;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

LyricLine line(std::optional<double> start, std::optional<double> end, QList<std::pair<double, double>> words = {})
{
    LyricLine l;
    l.text = QStringLiteral("la");
    l.start = start;
    l.end = end;
    for (const auto& [from, to] : words) {
        l.words.append(LyricWord{QUuid::createUuid(), QStringLiteral("la "), from, to});
    }
    return l;
}

LyricsTimeline timeline(LyricSyncKind kind, QList<LyricLine> lines)
{
    return LyricsTimeline{kind, std::move(lines), QStringLiteral("test")};
}

// Lines of random lengths, gaps, overlaps and missing times; `sorted` keeps
// the starts in order.
LyricsTimeline randomTimeline(std::mt19937& random, int count, bool sorted)
{
    std::uniform_real_distribution<double> length(0, 6);
    std::uniform_int_distribution<int> pick(0, 9);
    QList<LyricLine> lines;
    double at = length(random);
    for (int i = 0; i < count; ++i) {
        const double start = sorted ? at : 60 * std::generate_canonical<double, 32>(random);
        // One line in ten gets no length at all. Its last word then starts half a second before
        // the line does, so words outside their line are covered too.
        const double end = start + (pick(random) == 0 ? 0 : length(random));
        const int shape = pick(random);
        // One line in ten has no start and another one in ten no end, while its words keep their
        // times.
        lines.append(line(shape == 1 ? std::nullopt : std::optional(start),
                          shape == 2 ? std::nullopt : std::optional(end), {{start, start + 0.5}, {end - 0.5, end}}));
        // Now and then the next line starts before this one ends.
        at = pick(random) == 3 ? start + 0.5 : end + (pick(random) < 3 ? length(random) : 0);
    }
    return timeline(pick(random) == 0 ? LyricSyncKind::line : LyricSyncKind::word, lines);
}

// Every boundary and just beside it, between them, and the odd positions.
std::vector<double> positionsFor(const LyricsTimeline& song)
{
    std::set<double> times{-infinity, infinity, -1, 0, 4.99, 5, 1e9};
    for (const LyricLine& l : song.lines) {
        for (const auto& time : {l.start, l.end}) {
            // Infinite times are left out because both infinities are already in the set, and NaN
            // must not enter it.
            if (time && std::isfinite(*time)) {
                // A nanosecond to each side shows whether a boundary belongs to the line before it
                // or the one after.
                for (const double at : {*time - 1e-9, *time, *time + 1e-9, *time + 0.1}) {
                    times.insert(at);
                }
            }
        }
    }
    std::vector<double> positions(times.begin(), times.end());
    // Not in the set: it orders nothing.
    positions.push_back(notANumber);
    return positions;
}

// The index gives what the walks over every line give.
void expectSameAnswers(const LyricsTimeline& song, const char* name)
{
    const LyricTimingIndex index(song);
    const double last = song.lines.isEmpty() ? 0 : song.lines.last().end.value_or(0);
    for (const double position : positionsFor(song)) {
        EXPECT_EQ(index.activeIndex(position), LyricMotion::activeIndex(song, position)) << name << " at " << position;
        const double boundary = index.boundaryDelay(position);
        const double walked = LyricBoundarySchedule::delay(song.lines, position);
        // Equality also covers two infinite delays, but NaN never equals itself, so a pair of NaNs
        // has to be accepted separately.
        EXPECT_TRUE(boundary == walked || (std::isnan(boundary) && std::isnan(walked))) << name << " at " << position;
        for (const double duration : {0.0, 0.1, 5.0, last, last + 30, notANumber}) {
            EXPECT_EQ(index.activeIndices(position, duration), LyricMotion::activeIndices(song, position, duration))
                << name << " at " << position << " of " << duration;
            EXPECT_EQ(index.lyricsHaveEnded(position, duration), LyricMotion::lyricsHaveEnded(song, position, duration))
                << name << " at " << position << " of " << duration;
        }
    }
}

} // namespace

TEST(LyricTimingIndexTest, AnswersAsTheWalksOverEveryLineDo)
{
    // These shapes defeat shortcuts that assume ordered, complete times. With one line from 0 to
    // 100 s, for example, the line from 10 to 12 s has ended at 15 s while the earlier one is
    // still running.
    const struct {
        const char* name;
        LyricsTimeline song;
    } cases[] = {
        {"empty", timeline(LyricSyncKind::word, {})},
        {"one line", timeline(LyricSyncKind::line, {line(2, 4)})},
        {"back to back with a gap",
         timeline(LyricSyncKind::word, {line(6, 9, {{6, 7}, {7, 9}}), line(9, 12), line(20, 23)})},
        {"a background line over its lead",
         timeline(LyricSyncKind::word, {line(1, 5), line(2, 3), line(5, 8), line(4, 9)})},
        {"one line over all the others", timeline(LyricSyncKind::word, {line(0, 100), line(10, 12), line(20, 22)})},
        {"starts out of order", timeline(LyricSyncKind::line, {line(10, 12), line(2, 4), line(12, 14), line(6, 8)})},
        {"untimed lines among timed ones",
         timeline(LyricSyncKind::line,
                  {line(std::nullopt, std::nullopt), line(3, std::nullopt), line(std::nullopt, 8), line(8, 10)})},
        {"a last line that ends where it starts", timeline(LyricSyncKind::word, {line(1, 3), line(9, 9, {{9, 9}})})},
        {"words past their line", timeline(LyricSyncKind::word, {line(1, 3, {{1, 2}, {2, 7}})})},
        {"untimed text", timeline(LyricSyncKind::staticText, {line(std::nullopt, std::nullopt), line(1, 2)})},
        {"times that are not finite",
         timeline(LyricSyncKind::word, {line(1, 3), line(notANumber, 5), line(4, infinity), line(-infinity, 9)})},
    };
    for (const auto& c : cases) {
        expectSameAnswers(c.song, c.name);
    }
    // The fixed seed lets a failing round be repeated.
    std::mt19937 random(37);
    for (int round = 0; round < 40; ++round) {
        // The remainder is taken before the multiplication, so songs have 1, 6, 11 and so on up to
        // 61 lines. Every fourth round has its starts out of order.
        expectSameAnswers(randomTimeline(random, 1 + round % 13 * 5, round % 4 != 0), "random");
    }
}

TEST(LyricTimingIndexTest, FollowsLinesChangedAfterItWasBuilt)
{
    LyricsTimeline song = timeline(LyricSyncKind::word, {line(1, 3), line(3, 5), line(5, 7)});
    // One index serves all the songs below, so an answer kept from an earlier one would show up as
    // a failure.
    LyricTimingIndex index;
    EXPECT_EQ(index.of(song).activeIndex(4), 1);
    EXPECT_FALSE(index.of(song).lyricsHaveEnded(6, 0));
    // Changed where it stands: its lines are its own again, not the index's.
    song.lines[2].end = 5.5;
    // The last line now ends at 5.5 s rather than 7 s, so 6 s is past the end.
    EXPECT_TRUE(index.of(song).lyricsHaveEnded(6, 0));
    song.lines[1].start = 4.5;
    // At 4 s the middle line has not started yet. The first stays the active one although it ended
    // at 3 s: the active line is the latest begun, not necessarily one still being sung.
    EXPECT_EQ(index.of(song).activeIndex(4), 0);
    // An equal copy of other lines, and the same lines of another kind.
    const LyricsTimeline other = timeline(LyricSyncKind::word, {line(10, 12)});
    EXPECT_EQ(index.of(other).activeIndex(11), 0);
    EXPECT_NEAR(index.of(other).boundaryDelay(9.9), 0.1, 1e-9);
    LyricsTimeline untimed = other;
    // Only the kind differs, with the lines still shared with the other song. Matching lines alone
    // are therefore not enough to reuse what was built, and the last check goes back to the timed
    // kind to prove it in the other direction.
    untimed.kind = LyricSyncKind::staticText;
    EXPECT_EQ(index.of(untimed).activeIndices(11, 0), QSet<int>{0});
    EXPECT_FALSE(index.of(untimed).lyricsHaveEnded(30, 0));
    EXPECT_TRUE(index.of(other).lyricsHaveEnded(30, 0));
}
