/*
 * Checks how a button reacts to hover and press: the settled feedback for each state, the curves
 * that lead there, and how a live button moves between states. The live tests send events and
 * signals to a plain QPushButton, advance a manual clock and read the feedback the style has
 * reached. The clock has to stop once the feedback has settled.
 */
#include "cinema/MediaControlButtonStyle.h"

#include "support/FixedAccessibility.h"
#include "support/ManualFrameClock.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace vt;
using Feedback = MediaControlButtonStyle::Feedback;

TEST(MediaControlButtonStyleTest, SettledFeedbackForEachState)
{
    struct Case {
        bool pressed, hovering, reduceMotion;
        Feedback expected;
    };
    // The first number follows hover alone and the last follows press alone. For the scale, press
    // wins over hover, 0.9 over 1.04, and Reduce Motion holds it at 1 in both states.
    for (const Case& c : {Case{false, false, false, {0, 1, 1}}, Case{false, true, false, {0.1, 1.04, 1}},
                          Case{true, true, false, {0.1, 0.9, 0.72}}, Case{true, false, false, {0, 0.9, 0.72}},
                          Case{true, true, true, {0.1, 1, 0.72}}, Case{false, true, true, {0.1, 1, 1}}}) {
        EXPECT_EQ(MediaControlButtonStyle::target(c.pressed, c.hovering, c.reduceMotion), c.expected)
            << c.pressed << c.hovering << c.reduceMotion;
    }
}

TEST(MediaControlButtonStyleTest, CurvesStartAtZeroAndSettleAtOne)
{
    EXPECT_DOUBLE_EQ(MediaControlButtonStyle::springProgress(0), 0);
    EXPECT_NEAR(MediaControlButtonStyle::springProgress(0.4), 1, 1e-3);
    // A damping fraction of 0.8 overshoots only a little.
    double peak = 0;
    // For a damping fraction of 0.8 the overshoot is exp(-pi * 0.8 / 0.6), about 0.015, so the
    // peak lies near 1.015, between the limits below.
    for (double t = 0; t < 0.5; t += 0.005) {
        peak = std::max(peak, MediaControlButtonStyle::springProgress(t));
    }
    EXPECT_GT(peak, 1);
    EXPECT_LT(peak, 1.03);

    EXPECT_DOUBLE_EQ(MediaControlButtonStyle::hoverProgress(0), 0);
    EXPECT_DOUBLE_EQ(MediaControlButtonStyle::hoverProgress(0.15), 1);
    // Ease-out: more than half way at half time.
    EXPECT_GT(MediaControlButtonStyle::hoverProgress(0.075), 0.6);
}

namespace {

struct StyledButton {
    test::ManualFrameClock clock;
    test::FixedAccessibility accessibility;
    QPushButton button;
    // Declared last because its initializer takes the addresses of the members above.
    MediaControlButtonStyle* style = new MediaControlButtonStyle(&button, &clock, &accessibility);

    void send(QEvent::Type type)
    {
        QEvent event(type);
        QApplication::sendEvent(&button, &event);
    }
};

} // namespace

TEST(MediaControlButtonStyleTest, PressSpringsToItsFeedbackAndStopsTheClock)
{
    StyledButton b;
    b.send(QEvent::Enter);
    EXPECT_TRUE(b.style->hovering());
    EXPECT_TRUE(b.clock.isTicking());
    b.clock.advance(0.05);
    const Feedback midway = b.style->feedback();
    EXPECT_GT(midway.scale, 1);
    EXPECT_LT(midway.scale, 1.04);
    b.clock.advance(0.2);
    // By now 0.25 seconds have passed, more than the hover curve's 0.15, so the feedback has to
    // equal its target exactly and not just nearly.
    EXPECT_EQ(b.style->feedback(), (Feedback{0.1, 1.04, 1}));
    EXPECT_FALSE(b.clock.isTicking());

    b.button.setDown(true);
    // setDown() does not emit pressed(), so the test emits the signal itself.
    emit b.button.pressed();
    EXPECT_TRUE(b.style->pressed());
    b.clock.advance(0.02);
    EXPECT_GT(b.style->feedback().scale, 0.9);
    EXPECT_LT(b.style->feedback().scale, 1.04);
    b.clock.advance(0.5);
    EXPECT_EQ(b.style->feedback(), (Feedback{0.1, 0.9, 0.72}));
    b.clock.advance(0.1);
    EXPECT_FALSE(b.clock.isTicking());

    emit b.button.released();
    b.send(QEvent::Leave);
    b.clock.advance(0.5);
    EXPECT_EQ(b.style->feedback(), (Feedback{0, 1, 1}));
}

TEST(MediaControlButtonStyleTest, ReduceMotionKeepsTheSizeButStillDims)
{
    StyledButton b;
    b.accessibility.setReduceMotion(true);
    b.send(QEvent::Enter);
    emit b.button.pressed();
    // Nothing moves: the feedback is there at once and no frame runs.
    EXPECT_FALSE(b.clock.isTicking());
    EXPECT_EQ(b.style->feedback(), (Feedback{0.1, 1, 0.72}));
}

TEST(MediaControlButtonStyleTest, DisablingEndsTheFeedback)
{
    StyledButton b;
    b.send(QEvent::Enter);
    emit b.button.pressed();
    // No Leave event and no released() follow, so disabling alone has to clear both flags.
    b.button.setEnabled(false);
    b.clock.advance(1);
    EXPECT_FALSE(b.style->hovering());
    EXPECT_FALSE(b.style->pressed());
    EXPECT_EQ(b.style->feedback(), (Feedback{0, 1, 1}));
}
