/*
 * Checks the keyframes behind each word animation style against values worked out by hand. A
 * fragment's timing and a style go through animation, which builds sampled tracks for the
 * highlight mask, lift, scale and shadow; appearance then reads those tracks at a given time. The
 * tests cover the interpolation in a single track, the look of each style at chosen moments, the
 * shortest durations, and the cases where tracks are left empty.
 */
#include "lyricview/WordAnimationStyles.h"
#include "lyricview/KeyframeTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vt;
using namespace vt::WordAnimationStyles;

namespace {

// Passed to each animation call; the expected lifts and shadow radii are multiples of it, so a
// lift of -0.025 * F is one point.
constexpr qreal F = 40;
// Runs from 10 to 11, is not held, and is 100 points wide with 7 more on either side, which gives
// the 114 that the mask fractions are divided by.
const FragmentTiming plain{10, 11, false, 100, 7};

FragmentAppearance at(const FragmentTiming& fragment, LyricsAnimation style, double time, bool reduceMotion = false)
{
    return appearance(animation(fragment, style, true, reduceMotion, F), time);
}

} // namespace

TEST(KeyframeTrack, HoldsBothEndsAndIsLinearBetweenSamples)
{
    // Three samples spread over 4 s from time 2 lie 2 s apart, at 2, 4 and 6. Time 5 is halfway
    // between the last two, so it gives 20, the mean of 10 and 30.
    const KeyframeTrack<double> track{{0, 10, 30}, 2, 4};
    const std::pair<double, double> cases[] = {{0, 0}, {2, 0}, {3, 5}, {4, 10}, {5, 20}, {6, 30}, {100, 30}};
    for (const auto& [time, value] : cases) {
        EXPECT_DOUBLE_EQ(track.valueAt(time), value) << time;
    }
    EXPECT_DOUBLE_EQ(KeyframeTrack<double>::beginTime(0), 0.000001) << "never exactly 0";
    EXPECT_DOUBLE_EQ(KeyframeTrack<double>::beginTime(3.5), 3.5);
}

TEST(WordAnimationStyles, TheKeyFrameValuesOfEveryStyleAtChosenTimes)
{
    struct Case {
        const char* what;
        FragmentTiming fragment;
        LyricsAnimation style;
        double time;
        // Start and end are fractions of the fragment's width including its margins; {0, 0} is
        // unsung and {1, 1} fully sung. A negative lift raises the word.
        MaskLocations mask;
        double lift;
        double scale;
        double glow;
        double radius;
    };
    const FragmentTiming held{10, 10.5, true, 20, 7};
    // A held letter of 20 points: half-width 3.6, its band eased out.
    auto heldBand = [](double u) {
        const double p = std::sin(u * std::numbers::pi / 2);
        const double m = 7 - 3.6 + p * (20 + 7.2);
        return MaskLocations{(m - 3.6) / 34, (m + 3.6) / 34};
    };
    // The word style's band: half-width 12 for a 100-point fragment.
    const double wordC = 114;
    // Gives 57, the middle of the 114 points, so the band covers 45 to 69, or about 0.395 to
    // 0.605. The travel of 124 is the width plus the band's 24, which takes the band fully across.
    const double wordM = 7 - 12 + 0.5 * 124;
    // The soft band: feather 28, travel 170.
    const Case cases[] = {
        {"word before", plain, LyricsAnimation::word, 9, {0, 0}, 0, 1, 0, 0.08 * F},
        {"word halfway",
         plain,
         LyricsAnimation::word,
         10.5,
         {(wordM - 12) / wordC, (wordM + 12) / wordC},
         -0.025 * F * std::pow(std::sin(std::numbers::pi * 0.5 / 1.22), 2),
         1,
         0.5 * std::pow(std::sin(std::numbers::pi * 0.5 / 1.22), 2),
         F * (0.08 + 0.22 * std::pow(std::sin(std::numbers::pi * 0.5 / 1.22), 2))},
        {"word lift peak",
         plain,
         LyricsAnimation::word,
         10.61,
         {(7 - 24 + 0.61 * 124) / wordC, (7 + 0.61 * 124) / wordC},
         -0.025 * F,
         1,
         0.5,
         0.3 * F},
        {"word after", plain, LyricsAnimation::word, 12, {1, 1}, 0, 1, 0, 0.08 * F},
        {"held letter eases out", held, LyricsAnimation::word, 10.25, heldBand(0.5),
         -0.045 * F * std::pow(std::sin(std::numbers::pi * 0.25 / 0.72), 2), 1,
         0.85 * std::pow(std::sin(std::numbers::pi * 0.25 / 0.72), 2),
         F * (0.08 + 0.22 * std::pow(std::sin(std::numbers::pi * 0.25 / 0.72), 2))},
        {"held letter lift peak", held, LyricsAnimation::word, 10.36, heldBand(0.72), -0.045 * F, 1, 0.85, 0.3 * F},
        {"soft halfway",
         plain,
         LyricsAnimation::soft,
         10.5,
         {(85.0 - 56) / 114, 85.0 / 114},
         -0.055 * F * smootherstep(0.5),
         1,
         0,
         0.06 * F},
        {"soft stays raised", plain, LyricsAnimation::soft, 30, {1, 1}, -0.055 * F, 1, 0, 0.06 * F},
        {"balanced swell peak",
         plain,
         LyricsAnimation::balanced,
         10.58,
         {(170 * 0.58 - 56) / 114, 170 * 0.58 / 114},
         -0.035 * F,
         1.025,
         0.25,
         F * 0.14},
        {"balanced at rest after", plain, LyricsAnimation::balanced, 12, {1, 1}, 0, 1, 0, 0.06 * F},
    };
    for (const Case& c : cases) {
        // The tracks are sampled and linear in between, so they only come close to the exact
        // curves; hence the tolerances, with those for lift and radius scaled by F.
        const FragmentAppearance look = at(c.fragment, c.style, c.time);
        EXPECT_NEAR(look.mask.start, c.mask.start, 1e-3) << c.what;
        EXPECT_NEAR(look.mask.end, c.mask.end, 1e-3) << c.what;
        EXPECT_NEAR(look.lift, c.lift, 2e-3 * F) << c.what;
        EXPECT_NEAR(look.scale, c.scale, 1e-3) << c.what;
        EXPECT_NEAR(look.shadowOpacity, c.glow, 2e-3) << c.what;
        EXPECT_NEAR(look.shadowRadius, c.radius, 2e-3 * F) << c.what;
        EXPECT_DOUBLE_EQ(look.baseOpacity, 0.3) << c.what;
        EXPECT_DOUBLE_EQ(look.highlightOpacity, 1) << c.what;
    }
}

TEST(WordAnimationStyles, DurationsBeginTimesAndDegenerateFragments)
{
    // No length and a start of 0 bring out the lower limits together: a begin time just above 0, a
    // sweep of 0.001 s and, for each style, a shortest movement.
    const FragmentTiming instant{0, 0, false, 50, 7};
    const FragmentAnimation word = animation(instant, LyricsAnimation::word, true, false, F);
    EXPECT_DOUBLE_EQ(word.locations.begin, 0.000001);
    EXPECT_DOUBLE_EQ(word.locations.duration, 0.001);
    EXPECT_DOUBLE_EQ(word.translationY.duration, 0.24);
    EXPECT_EQ(word.locations.values.size(), 61u);
    const FragmentAnimation soft = animation(instant, LyricsAnimation::soft, true, false, F);
    EXPECT_DOUBLE_EQ(soft.translationY.duration, 0.8);
    EXPECT_EQ(soft.locations.values.size(), 91u);
    const FragmentAnimation balanced = animation(instant, LyricsAnimation::balanced, true, false, F);
    EXPECT_DOUBLE_EQ(balanced.scale.duration, 0.35);
    // With a fragment of 1 s the length counts and not the limit: 1 + 0.16 for balanced, 1 + 0.22
    // for word.
    EXPECT_DOUBLE_EQ(animation(plain, LyricsAnimation::balanced, true, false, F).scale.duration, 1.16);
    EXPECT_DOUBLE_EQ(animation(plain, LyricsAnimation::word, true, false, F).translationY.duration, 1.22);
}

TEST(WordAnimationStyles, ReduceMotionKeepsOnlyTheSweepAndInactiveLinesRest)
{
    for (LyricsAnimation style : {LyricsAnimation::word, LyricsAnimation::soft, LyricsAnimation::balanced}) {
        const FragmentAnimation reduced = animation(plain, style, true, true, F);
        EXPECT_FALSE(reduced.locations.isEmpty());
        EXPECT_TRUE(reduced.translationY.isEmpty());
        EXPECT_TRUE(reduced.scale.isEmpty());
        EXPECT_TRUE(reduced.shadowOpacity.isEmpty());
        const FragmentAnimation inactive = animation(plain, style, false, false, F);
        EXPECT_TRUE(inactive.locations.isEmpty());
        const FragmentAppearance look = appearance(inactive, 10.5);
        // A resting line shows its base text in full and no highlight, where an active one dims
        // the base to 0.3 and puts the highlight at 1.
        EXPECT_DOUBLE_EQ(look.baseOpacity, 1);
        EXPECT_DOUBLE_EQ(look.highlightOpacity, 0);
        EXPECT_EQ(look.lift, 0);
    }
    // A soft word that lasted 0.3 s and ended with its line rests at
    // smootherstep(0.375) of the full lift.
    const FragmentTiming last{12.5, 12.8, false, 50, 7};
    // The soft lift takes at least 0.8 s, so 0.3 s of it is 0.375 of the way: about 0.2752 of 2.2
    // points, or a rest of roughly 0.61 points up.
    EXPECT_NEAR(softRestingLift(last, 12.8, false, F), -0.055 * F * smootherstep(0.375), 1e-12);
    EXPECT_NEAR(smootherstep(0.375), 0.2752, 1e-4);
    // This word began 1.8 s before the line's end at 12.8, longer than the 0.8 s the lift takes,
    // so it rests at the full height.
    EXPECT_DOUBLE_EQ(softRestingLift(FragmentTiming{11, 11.2, false, 50, 7}, 12.8, false, F), -0.055 * F);
    EXPECT_EQ(softRestingLift(last, 12.8, true, F), 0) << "Reduce Motion: not lifted";
}
