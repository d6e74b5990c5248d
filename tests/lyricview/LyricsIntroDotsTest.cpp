/*
 * Checks the three dots that fill up during an instrumental gap, first as numbers and then as
 * painted pixels. A playback position becomes a progress through the gap, the progress a stage for
 * each dot, and the stage a scale, opacity, lift and glow. The painting tests render the dots into
 * an image and read the alpha at their centres, then check when new frames are asked for.
 */
#include "lyricview/LyricsIntroDots.h"
#include "lyricview/InstrumentalDotAppearance.h"

#include "LyricFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace vt;
using namespace vt::test;
using State = InstrumentalDotAppearance::State;

TEST(InstrumentalDotAppearance, StagesAcrossTheGap)
{
    struct Case {
        double position;
        double start;
        double end;
        double stages[3];
    };
    const double nan = std::nan("");
    // The stages overlap: dot i starts at 0.3 * i of the gap and takes 0.4 of it to fill. At 13.5
    // the progress is 0.35, so dot 0 is at 0.35 / 0.4 = 0.875, dot 1 at 0.05 / 0.4 = 0.125 and dot
    // 2 at 0. A reversed or zero-length gap, or a time that is not a number, leaves the dots
    // empty.
    const Case cases[] = {
        {13.5, 10, 20, {0.875, 0.125, 0}}, {9, 10, 20, {0, 0, 0}},   {25, 10, 20, {1, 1, 1}},  {15, 20, 10, {0, 0, 0}},
        {15, 10, 10, {0, 0, 0}},           {15, nan, 20, {0, 0, 0}}, {nan, 10, 20, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const double progress = InstrumentalDotAppearance::progress(c.position, c.start, c.end);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(InstrumentalDotAppearance::stage(i, progress), c.stages[i], 1e-12)
                << c.position << " in " << c.start << "-" << c.end << " dot " << i;
        }
    }
}

TEST(InstrumentalDotAppearance, TheLookOfADotAtItsStage)
{
    struct Case {
        const char* what;
        double stage;
        bool active;
        bool reduceMotion;
        State expected;
    };
    // Scale peaks at stage 0.7 and lift at 0.85. Between 0.7 and 1 the scale eases from 1.05 back
    // to 1, so 0.85 is halfway, at 1.025. Stages outside 0 to 1 are clamped, and Reduce Motion
    // holds scale and lift still while opacity and glow still change.
    const Case cases[] = {
        {"empty", 0, true, false, {0.75, 0.35, 0, 0}},
        {"largest", 0.7, true, false, {1.05, 1, -0.12 * (0.7 / 0.85) * (0.7 / 0.85) * (3 - 2 * 0.7 / 0.85), 1}},
        {"highest", 0.85, true, false, {1.05 - 0.05 * 0.5, 1, -0.12, 1}},
        {"full", 1, true, false, {1, 1, 0, 1}},
        {"beyond full", 3, true, false, {1, 1, 0, 1}},
        {"negative", -1, true, false, {0.75, 0.35, 0, 0}},
        {"not a number", std::nan(""), true, false, {0.75, 0.35, 0, 0}},
        {"not the current row", 0.5, false, false, {0.75, 0.25, 0, 0}},
        {"Reduce Motion", 0.85, true, true, {0.75, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        const State state = InstrumentalDotAppearance::state(c.stage, c.active, c.reduceMotion);
        EXPECT_NEAR(state.scale, c.expected.scale, 1e-9) << c.what;
        EXPECT_NEAR(state.opacity, c.expected.opacity, 1e-9) << c.what;
        EXPECT_NEAR(state.lift, c.expected.lift, 1e-9) << c.what;
        EXPECT_NEAR(state.glow, c.expected.glow, 1e-9) << c.what;
    }
}

namespace {

// The dots at 40 points with room for their glow, as the column paints them
// for a gap from 10 s to 20 s.
QImage dotsAt(double position, qreal scale)
{
    LyricsIntroDots::Inputs inputs;
    inputs.fontSize = 40;
    inputs.active = true;
    inputs.playing = true;
    inputs.start = 10;
    inputs.end = 20;
    const qreal margin = LyricsIntroDots::glowMargin(40);
    const QRectF rect(QPointF(0, 0), LyricsIntroDots::size(40) + QSizeF(2 * margin, 2 * margin));
    QImage image((rect.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the tests read alpha, so it must be cleared first.
    image.fill(Qt::transparent);
    // Must be set before the painter is opened, so that drawing is in points at both scales.
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    LyricsIntroDots dots;
    dots.paint(painter, rect, inputs, position, false);
    return image;
}

// The centre of dot i at rest, with the glow margin around the frame.
QRectF dotCore(int i)
{
    // Dots are 16.8 wide with gaps of 8.8, 68 in all, centred on x = 45.2. The centres fall at
    // 19.6, 45.2 and 70.8.
    const qreal d = 0.42 * 40;
    const qreal x = 45.2 - 34 + d / 2 + (d + 0.22 * 40) * i;
    return QRectF(x - 2, 35.2 - 2, 4, 4);
}

} // namespace

TEST(LyricsIntroDots, TheDotsFillOneAfterAnotherOverTheGap)
{
    EXPECT_EQ(LyricsIntroDots::size(40), QSizeF(68, 48));
    for (qreal scale : {1.0, 2.0}) {
        std::vector<std::array<int, 3>> alphas;
        for (double position : {9.0, 13.5, 16.5, 21.0}) {
            const QImage image = dotsAt(position, scale);
            alphas.push_back({maxAlpha(image, dotCore(0)), maxAlpha(image, dotCore(1)), maxAlpha(image, dotCore(2))});
            keep(image, QStringLiteral("dots-%1@%2x").arg(position).arg(scale));
        }
        // An empty dot has opacity 0.35, so its alpha is about 89.
        const int empty = int(0.35 * 255);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(alphas[0][i], empty, 3) << "before the gap every dot is empty";
            EXPECT_GT(alphas[3][i], 250) << "after it every dot is full";
        }
        EXPECT_GT(alphas[1][0], 240) << "dot 0 at stage 0.875";
        EXPECT_LT(alphas[1][1], 150) << "dot 1 just started";
        // At 16.5 the progress is 0.65: dot 1 has reached stage 0.875 and dot 2 only 0.125.
        EXPECT_GT(alphas[2][1], 240);
        EXPECT_LT(alphas[2][2], alphas[2][1]);
    }
}

TEST(LyricsIntroDots, NeedFramesOnlyWhileActivePlayingAndMoving)
{
    struct Case {
        bool active;
        bool playing;
        bool reduceMotion;
        bool frames;
    };
    // Each later row turns one condition against the first, so any one of them is enough to stop
    // the frames.
    const Case cases[] = {
        {true, true, false, true},
        {false, true, false, false},
        {true, false, false, false},
        {true, true, true, false},
    };
    for (const Case& c : cases) {
        LyricsIntroDots::Inputs inputs;
        inputs.active = c.active;
        inputs.playing = c.playing;
        EXPECT_EQ(LyricsIntroDots::needsFrames(inputs, c.reduceMotion), c.frames)
            << c.active << c.playing << c.reduceMotion;
    }
}
