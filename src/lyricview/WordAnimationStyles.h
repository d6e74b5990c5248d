#pragma once

#include "KeyframeTrack.h"

#include "core/LyricsAnimation.h"

#include <QtGlobal>

namespace vt {

// What the motion of one fragment (a syllable or a held letter) depends on.
struct FragmentTiming {
    double start = 0;
    double end = 0;
    // A letter of a syllable lasting a second or more.
    bool held = false;
    // Advance width of its text and the margin around it, in points.
    qreal width = 0;
    qreal padding = 0;
};

// The motion of one fragment in playback seconds. Empty tracks keep the
// static values.
struct FragmentAnimation {
    double baseOpacity = 1;
    double highlightOpacity = 0;
    KeyframeTrack<MaskLocations> locations;
    KeyframeTrack<double> translationY;
    KeyframeTrack<double> scale;
    KeyframeTrack<double> shadowOpacity;
    KeyframeTrack<double> shadowRadius;
    // The lift of a resting fragment (a sung line of the soft style).
    double restingLift = 0;
    double restingShadowRadius = 0;
};

// One fragment's look at one instant.
struct FragmentAppearance {
    double baseOpacity = 1;
    double highlightOpacity = 0;
    MaskLocations mask;
    // Points; negative is up.
    double lift = 0;
    double scale = 1;
    double shadowOpacity = 0;
    double shadowRadius = 0;
};

// The sweep, lift, swell and glow of the word animation styles, as pure
// key-frame tracks. `fontSize` is the size the fragments were rendered at.
namespace WordAnimationStyles {

inline constexpr int wordSamples = 61;
inline constexpr int softSamples = 91;

double smootherstep(double c);
double sinSquared(double x);

FragmentAnimation animation(const FragmentTiming& fragment, LyricsAnimation style, bool active, bool reduceMotion,
                            qreal fontSize);
FragmentAppearance appearance(const FragmentAnimation& animation, double time);

// Where an inactive soft-style fragment rests for a settled position.
double softRestingLift(const FragmentTiming& fragment, double position, bool reduceMotion, qreal fontSize);

} // namespace WordAnimationStyles

} // namespace vt
