/*
 * Replays short scripts of key events and checks which presses count as physical ones rather than
 * repeats. Each script runs through a fresh tracker, and only presses yield an answer, so an
 * expected list has one entry for each press in its script. A held key can show up as presses
 * alone or as release and press pairs, and the scripts cover both forms.
 */
#include "platform/X11KeyRepeat.h"

#include <QList>

#include <initializer_list>

#include <gtest/gtest.h>

using namespace vt;

namespace {

enum class Kind { press, release, focusLost };

// The defaults let a loss of focus be written with its kind alone.
struct Step {
    Kind kind;
    quint32 code = 0;
    quint64 time = 0;
    bool flagged = false;
};

constexpr quint32 f11 = 95;
constexpr quint32 space = 65;

// The time comes first, so that most steps can leave out the code and mean f11.
Step press(quint64 time, quint32 code = f11, bool flagged = false)
{
    return {Kind::press, code, time, flagged};
}

Step release(quint64 time, quint32 code = f11, bool flagged = false)
{
    return {Kind::release, code, time, flagged};
}

// The answers to the presses, in order.
QList<bool> physicalPresses(std::initializer_list<Step> steps)
{
    X11KeyRepeat repeats;
    QList<bool> answers;
    for (const Step& step : steps) {
        switch (step.kind) {
        case Kind::press:
            answers.append(repeats.press(step.code, step.time, step.flagged));
            break;
        case Kind::release:
            repeats.release(step.code, step.time, step.flagged);
            break;
        case Kind::focusLost:
            // Losing the focus forgets the held keys, since their release may go to another
            // window. Without this the press at 5000 would be taken for a repeat.
            repeats.clear();
            break;
        }
    }
    return answers;
}

} // namespace

TEST(X11KeyRepeatTest, APressCountsOnlyAfterAPhysicalRelease)
{
    // Where the flag is missing, the gap between release and press decides: 1700 to 1701 is a
    // repeat, 1800 to 1900 a new press. The gap is inclusive, so pairGapMs itself still makes a
    // pair. Times wrap at 32 bits, which puts 1 just 2 ms after 0xFFFFFFFF. Without a time no gap
    // can be judged, and without a code no key can be tracked, so such presses count unless they
    // are flagged.
    const struct {
        const char* name;
        QList<bool> answers;
        QList<bool> expected;
    } cases[] = {
        {"a tap", physicalPresses({press(1000), release(1100)}), {true}},
        {"held, repeats as presses alone",
         physicalPresses({press(1000), press(1660), press(1700), press(1740), release(1760), press(2000)}),
         {true, false, false, false, true}},
        {"held, pairs Qt flagged",
         physicalPresses({press(1000), release(1660, f11, true), press(1660, f11, true), release(1700, f11, true),
                          press(1700, f11, true), release(1710), press(2000)}),
         {true, false, false, true}},
        {"held, pairs Qt missed",
         physicalPresses(
             {press(1000), release(1660), press(1660), release(1700), press(1701), release(1800), press(1900)}),
         {true, false, false, true}},
        {"a pair a millisecond apart at most the gap",
         physicalPresses({press(1000), release(1660), press(1660 + X11KeyRepeat::pairGapMs), release(1700),
                          press(1700 + X11KeyRepeat::pairGapMs + 1)}),
         {true, false, true}},
        {"a quick second tap", physicalPresses({press(1000), release(1050), press(1080)}), {true, true}},
        {"two keys held together",
         physicalPresses({press(1000, f11), press(1010, space), press(1700, f11), press(1700, space),
                          release(1750, f11), press(1760, space), press(1800, f11)}),
         {true, true, false, false, false, true}},
        {"the server's clock wraps within a pair",
         physicalPresses({press(0xFFFFFF00u), release(0xFFFFFFFFu), press(1)}),
         {true, false}},
        {"keys the application made up carry no code",
         physicalPresses({press(1000, 0), press(1000, 0), press(1000, 0, true)}),
         {true, true, false}},
        {"events without a time", physicalPresses({press(0), release(0), press(0)}), {true, true}},
        {"released while another window had the keyboard",
         physicalPresses({press(1000), {Kind::focusLost}, press(5000)}),
         {true, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.answers, c.expected) << c.name;
    }
}
