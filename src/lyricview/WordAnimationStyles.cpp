/*
 * Turns the timing and size of one text fragment into key-frame tracks, and reads those tracks
 * back as a look at a given time. animation() sets the static opacities and, for an active line,
 * picks the soft or the word builder; each builder samples its formulas at evenly spaced points
 * and always fills the mask track, while Reduce Motion leaves the other tracks empty. appearance()
 * then takes each value from its track, or from a static default where the track is empty. The
 * resting lift is worked out apart from the tracks but with the same formula as the soft style's
 * lift.
 */
#include "WordAnimationStyles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vt::WordAnimationStyles {

namespace {

constexpr double pi = std::numbers::pi;

// Samples `value` at even steps from 0 to 1, both ends included. With 61 samples, index 0 gives 0,
// index 30 gives 0.5 and index 60 gives 1. `count` must be at least 2, as the step divides by
// count - 1.
template <class F>
auto sampled(int count, F value)
{
    std::vector<decltype(value(0.0))> values;
    values.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        values.push_back(value(double(i) / double(count - 1)));
    }
    return values;
}

template <class T>
KeyframeTrack<T> track(std::vector<T> values, double start, double duration)
{
    return KeyframeTrack<T>{std::move(values), KeyframeTrack<T>::beginTime(start), duration};
}

// A track of `value` applied to every sample of a bell-shaped curve.
template <class F>
KeyframeTrack<double> alongCurve(const std::vector<double>& curve, double start, double duration, F value)
{
    std::vector<double> values;
    values.reserve(curve.size());
    for (double s : curve) {
        values.push_back(value(s));
    }
    return track(std::move(values), start, duration);
}

double sweepDuration(const FragmentTiming& fragment)
{
    // The floor of a millisecond keeps the duration positive when a fragment ends at or before its
    // start.
    return std::max(fragment.end - fragment.start, 0.001);
}

// The word style's band of half-width a travels from just left of the text
// to just right of it; a held letter fills fast and lingers.
void addWordAnimation(FragmentAnimation& out, const FragmentTiming& fragment, bool reduceMotion, qreal fontSize)
{
    const double w = fragment.width;
    const double pad = fragment.padding;
    const double c = std::max(w + 2 * pad, 1.0);
    // The half-width is 18% of the text, held between 3 and 12 points: a width of 10 gives 3, 40
    // gives 7.2 and 100 gives 12.
    const double a = 0.18 * w < 3 ? 3.0 : std::min(0.18 * w, 12.0);
    out.locations = track(sampled(wordSamples,
                                  [&](double u) {
                                      // The quarter sine runs ahead of linear time: halfway
                                      // through a held letter the sweep is already at about 0.71,
                                      // and it slows towards the end.
                                      const double p = fragment.held ? std::sin(u * pi / 2) : u;
                                      // The ends are set outright, so the mask is fully closed at
                                      // the start and fully open at the end whatever the padding
                                      // and band width; the negated test also catches NaN.
                                      if (!(p > 0) || !std::isfinite(p)) {
                                          return MaskLocations{0, 0};
                                      }
                                      if (p >= 1) {
                                          return MaskLocations{1, 1};
                                      }
                                      // The band's centre, measured from the padded box's left
                                      // edge. With width 40, padding 4 and half-width 7.2, the box
                                      // is 48 wide; at p = 0.5 the centre is 24 and the stops are
                                      // 16.8 / 48 = 0.35 and 31.2 / 48 = 0.65.
                                      const double m = pad - a + p * (w + 2 * a);
                                      return MaskLocations{std::max((m - a) / c, 0.0), std::min((m + a) / c, 1.0)};
                                  }),
                          fragment.start, sweepDuration(fragment));
    if (reduceMotion) {
        return;
    }
    // The lift and glow outlast the sweep by 0.22 s, so a fragment of 0.5 s moves for 0.72 s; very
    // short ones still get 0.24 s.
    const double motion = std::max(fragment.end - fragment.start + 0.22, 0.24);
    const double k = fragment.held ? 0.045 : 0.025;
    const double glow = fragment.held ? 0.85 : 0.5;
    // Rises from 0 to 1 at the middle and falls back, so lift and glow return to nothing at the
    // end. The shadow radius keeps its base of 0.08 of the font size.
    const auto curve = sampled(wordSamples, [](double u) { return sinSquared(pi * u); });
    out.translationY = alongCurve(curve, fragment.start, motion, [&](double s) { return -k * fontSize * s; });
    out.shadowOpacity = alongCurve(curve, fragment.start, motion, [&](double s) { return glow * s; });
    out.shadowRadius =
        alongCurve(curve, fragment.start, motion, [&](double s) { return fontSize * (0.08 + 0.22 * s); });
}

// The soft and balanced styles: a wider band that crosses the whole
// fragment, padding included.
void addSoftAnimation(FragmentAnimation& out, const FragmentTiming& fragment, LyricsAnimation style, bool reduceMotion,
                      qreal fontSize)
{
    const double w = fragment.width;
    const double t = std::max(w + 2 * fragment.padding, 1.0);
    // Half the band's width: 28% of the text and at least 5 points, but no more than 45% of the
    // box, so that the whole band stays narrower than a tiny fragment.
    const double f = std::min(std::max(0.28 * w, 5.0), 0.45 * t);
    const double travel = t + 2 * f;
    out.locations = track(sampled(softSamples,
                                  [&](double v) {
                                      if (!(v > 0) || !std::isfinite(v)) {
                                          return MaskLocations{0, 0};
                                      }
                                      if (v >= 1) {
                                          return MaskLocations{1, 1};
                                      }
                                      // The leading edge starts at the box's left and the trailing
                                      // edge 2f behind it. For width 40 and padding 4, t is 48, f
                                      // is 11.2 and travel is 70.4; at v = 0.5 the stops are 12.8
                                      // / 48 = 0.27 and 35.2 / 48 = 0.73.
                                      return MaskLocations{std::clamp((travel * v - 2 * f) / t, 0.0, 1.0),
                                                           std::clamp(travel * v / t, 0.0, 1.0)};
                                  }),
                          fragment.start, sweepDuration(fragment));
    if (reduceMotion) {
        return;
    }
    if (style == LyricsAnimation::balanced) {
        const double motion = std::max(sweepDuration(fragment) + 0.16, 0.35);
        const auto curve = sampled(softSamples, [](double v) { return sinSquared(pi * v); });
        out.scale = alongCurve(curve, fragment.start, motion, [](double s) { return 1 + 0.025 * s; });
        out.translationY = alongCurve(curve, fragment.start, motion, [&](double s) { return -0.035 * fontSize * s; });
        out.shadowOpacity = alongCurve(curve, fragment.start, motion, [](double s) { return 0.25 * s; });
        out.shadowRadius =
            alongCurve(curve, fragment.start, motion, [&](double s) { return fontSize * (0.06 + 0.08 * s); });
        return;
    }
    // Unlike the bell curves, this lift stays up at the end. Its factor 0.055 and its minimum of
    // 0.8 s must match softRestingLift(), or a line would jump when it goes from active to
    // resting.
    out.translationY = track(sampled(softSamples,
                                     [&](double v) {
                                         const double lift = smootherstep(std::min(v, 1.0));
                                         return std::isfinite(lift) && lift > 0 ? -0.055 * fontSize * lift : 0.0;
                                     }),
                             fragment.start, std::max(fragment.end - fragment.start, 0.8));
}

} // namespace

double smootherstep(double c)
{
    // Maps 0 to 0, 0.5 to 0.5 and 1 to 1, with no slope at either end. The input is not clamped
    // here, so callers must keep it within 0 to 1.
    return c * c * c * (c * (6 * c - 15) + 10);
}

double sinSquared(double x)
{
    const double s = std::sin(x);
    return s * s;
}

FragmentAnimation animation(const FragmentTiming& fragment, LyricsAnimation style, bool active, bool reduceMotion,
                            qreal fontSize)
{
    FragmentAnimation out;
    out.restingShadowRadius = 0.06 * fontSize;
    out.baseOpacity = active ? 0.3 : 1.0;
    out.highlightOpacity = active ? 1.0 : 0.0;
    // An inactive fragment needs no tracks: its base text is fully opaque and its highlight
    // hidden. restingLift stays 0 here.
    if (!active) {
        return out;
    }
    if (style == LyricsAnimation::soft || style == LyricsAnimation::balanced) {
        addSoftAnimation(out, fragment, style, reduceMotion, fontSize);
    } else {
        addWordAnimation(out, fragment, reduceMotion, fontSize);
    }
    return out;
}

FragmentAppearance appearance(const FragmentAnimation& animation, double time)
{
    FragmentAppearance out;
    out.baseOpacity = animation.baseOpacity;
    out.highlightOpacity = animation.highlightOpacity;
    out.mask = animation.locations.isEmpty() ? MaskLocations{} : animation.locations.valueAt(time);
    // An empty lift track falls back to restingLift, which is how a resting fragment stays raised
    // without key frames.
    out.lift = animation.translationY.isEmpty() ? animation.restingLift : animation.translationY.valueAt(time);
    out.scale = animation.scale.isEmpty() ? 1.0 : animation.scale.valueAt(time);
    out.shadowOpacity = animation.shadowOpacity.isEmpty() ? 0.0 : animation.shadowOpacity.valueAt(time);
    out.shadowRadius =
        animation.shadowRadius.isEmpty() ? animation.restingShadowRadius : animation.shadowRadius.valueAt(time);
    return out;
}

double softRestingLift(const FragmentTiming& fragment, double position, bool reduceMotion, qreal fontSize)
{
    if (reduceMotion) {
        return 0;
    }
    // A position or start that is not finite leaves the fragment unraised. Otherwise, with a start
    // of 10 and an end of 10.4, position 10.4 gives 0.4 / 0.8 = 0.5, half of the full lift.
    double c = 0;
    if (std::isfinite(position) && std::isfinite(fragment.start)) {
        c = std::clamp((position - fragment.start) / std::max(fragment.end - fragment.start, 0.8), 0.0, 1.0);
    }
    return -0.055 * fontSize * smootherstep(c);
}

} // namespace vt::WordAnimationStyles
