/*
 * Checks how a number of seconds turns into minutes and seconds, with a dash placeholder for
 * values that have no such text.
 */
#include "cinema/PlaybackTimeLabel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vt;

TEST(PlaybackTimeLabelTest, FormatsMinutesAndSecondsWithoutHours)
{
    const QString placeholder = QStringLiteral("\u2014:\u2014");
    struct Case {
        double seconds;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Minutes are not split into hours, so 3725 reads 62:05. The largest double below 2^63 is
    // 9223372036854774784, which is 153722867280912913 minutes and 4 seconds; 2^63 itself already
    // gets the placeholder. So does minus infinity, though -3 counts as 0:00.
    const double twoTo63 = std::ldexp(1.0, 63);
    for (const Case c : {Case{0, "0:00"}, Case{59.9, "0:59"}, Case{61, "1:01"}, Case{600, "10:00"}, Case{3725, "62:05"},
                         Case{-3, "0:00"}, Case{-0.0, "0:00"}, Case{-inf, nullptr}, Case{inf, nullptr},
                         Case{std::numeric_limits<double>::quiet_NaN(), nullptr}, Case{twoTo63, nullptr},
                         Case{std::nextafter(twoTo63, 0), "153722867280912913:04"},
                         Case{std::numeric_limits<double>::max(), nullptr}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(PlaybackTimeLabel::format(c.seconds), c.text ? QString::fromLatin1(c.text) : placeholder);
    }
}
