#include "lyricview/LyricBoundarySchedule.h"

#include <gtest/gtest.h>

using namespace vt;

namespace {

LyricLine line(std::optional<double> start, std::optional<double> end)
{
    LyricLine l;
    l.text = QStringLiteral("la");
    l.start = start;
    l.end = end;
    return l;
}

} // namespace

TEST(LyricBoundaryScheduleTest, SleepsToTheNextBoundaryWithinItsBounds)
{
    const QList<LyricLine> lines{line(0, 5), line(5, 9)};
    struct Case {
        double position;
        double expected;
        const char* why;
    };
    const Case cases[] = {
        {2, 0.25, "the next boundary at 5 s is more than 250 ms away"},
        {4.9, 0.1, "the next start"},
        {4.99, 0.016, "never less than 16 ms"},
        {7, 0.033, "no start lies ahead, although the end at 9 s does"},
        {-1, 0.25, "before the first line"},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(LyricBoundarySchedule::delay(lines, c.position), c.expected, 1e-9) << c.why;
    }
    EXPECT_DOUBLE_EQ(LyricBoundarySchedule::delay({}, 3), 0.033);
}

TEST(LyricBoundaryScheduleTest, UntimedLinesGiveNoCandidateAndCountAsStartingBeforeZero)
{
    // An untimed line alone: its start counts as -1, so nothing starts ahead.
    EXPECT_DOUBLE_EQ(LyricBoundarySchedule::delay({line(std::nullopt, std::nullopt)}, -2), 0.033);
    // Beside timed lines it yields no candidate of its own.
    EXPECT_NEAR(LyricBoundarySchedule::delay({line(std::nullopt, std::nullopt), line(10, 12)}, 9.9), 0.1, 1e-9);
    // A line with a start but no end offers its start only.
    EXPECT_NEAR(LyricBoundarySchedule::delay({line(3, std::nullopt), line(3.2, 4)}, 3.1), 0.1, 1e-9);
}

TEST(LyricBoundaryScheduleTest, SleepsAreWholeMillisecondsRoundedUp)
{
    EXPECT_EQ(LyricBoundarySchedule::wholeMilliseconds(0.0101), 11);
    EXPECT_EQ(LyricBoundarySchedule::wholeMilliseconds(0.2499), 250);
    // A whole number of milliseconds would wake exactly on the boundary.
    EXPECT_EQ(LyricBoundarySchedule::wholeMilliseconds(0.25), 251);
    EXPECT_EQ(LyricBoundarySchedule::wholeMilliseconds(0), 0);
    for (double position = 0.5; position < 5; position += 0.1234567) {
        const double sleep = LyricBoundarySchedule::wholeMilliseconds(5 - position) / 1000.0;
        EXPECT_GE(position + sleep, 5.0) << position;
    }
}
