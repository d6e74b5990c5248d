#include "lyricview/InstrumentalDotAppearance.h"
#include "lyricview/LyricsIntroDots.h"

#include "LyricFixtures.h"
#include "support/EventLoop.h"
#include "support/FakeLyricViewHost.h"
#include "support/FixedAccessibility.h"
#include "support/ManualFrameClock.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QWindow>

#include <gtest/gtest.h>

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
    const Case cases[] = {
        {13.5, 10, 20, {0.875, 0.125, 0}},
        {9, 10, 20, {0, 0, 0}},
        {25, 10, 20, {1, 1, 1}},
        {15, 20, 10, {0, 0, 0}},
        {15, 10, 10, {0, 0, 0}},
        {15, nan, 20, {0, 0, 0}},
        {nan, 10, 20, {0, 0, 0}},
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

struct DotsFixture {
    ManualFrameClock clock;
    FixedAccessibility accessibility;
    FakeLyricViewHost host{clock};
    QWidget window;
    LyricsIntroDots* dots = new LyricsIntroDots(host, &window, &clock, &accessibility);

    DotsFixture()
    {
        dots->setFontSize(40);
        dots->setGap(10, 20);
        dots->setGeometry(QRect(QPoint(0, 0), dots->sizeHint()));
        window.resize(dots->sizeHint());
        window.show();
        pumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 2000);
    }

    QImage grab(qreal scale)
    {
        QImage image((QSizeF(dots->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(scale);
        QPainter painter(&image);
        InstrumentalDots painterDots;
        painterDots.paint(painter, QRectF(dots->rect()), 40, host.interpolatedPosition(), 10, 20, true, false);
        return image;
    }
};

// The centre of dot i at rest, in the widget with its glow margin.
QRectF dotCore(int i)
{
    const qreal d = 0.42 * 40;
    const qreal x = 45.5 - 34 + d / 2 + (d + 0.22 * 40) * i;
    return QRectF(x - 2, 35.5 - 2, 4, 4);
}

} // namespace

TEST(LyricsIntroDots, TheDotsFillOneAfterAnotherOverTheGap)
{
    for (qreal scale : {1.0, 2.0}) {
        DotsFixture f;
        EXPECT_EQ(f.dots->sizeHint(), QSize(68 + 23, 48 + 23)) << "the frame and room for the glow";
        std::vector<std::array<int, 3>> alphas;
        for (double position : {9.0, 13.5, 16.5, 21.0}) {
            f.host.setPosition(position);
            const QImage image = f.grab(scale);
            alphas.push_back({maxAlpha(image, dotCore(0)), maxAlpha(image, dotCore(1)), maxAlpha(image, dotCore(2))});
            keep(image, QStringLiteral("dots-%1@%2x").arg(position).arg(scale));
        }
        const int empty = int(0.35 * 255);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(alphas[0][i], empty, 3) << "before the gap every dot is empty";
            EXPECT_GT(alphas[3][i], 250) << "after it every dot is full";
        }
        EXPECT_GT(alphas[1][0], 240) << "dot 0 at stage 0.875";
        EXPECT_LT(alphas[1][1], 150) << "dot 1 just started";
        EXPECT_GT(alphas[2][1], 240);
        EXPECT_LT(alphas[2][2], alphas[2][1]);
    }
}

TEST(LyricsIntroDots, RunsFramesOnlyWhileActivePlayingVisibleAndMoving)
{
    DotsFixture f;
    f.dots->setPlaying(true);
    EXPECT_FALSE(f.dots->isTicking()) << "not the current row";
    f.dots->setActive(true);
    EXPECT_TRUE(f.dots->isTicking());
    EXPECT_TRUE(f.clock.isTicking());
    f.dots->setPlaying(false);
    EXPECT_FALSE(f.clock.isTicking()) << "paused";
    f.dots->setPlaying(true);
    f.accessibility.setReduceMotion(true);
    EXPECT_FALSE(f.clock.isTicking()) << "Reduce Motion";
    f.accessibility.setReduceMotion(false);
    f.window.hide();
    EXPECT_FALSE(f.clock.isTicking()) << "hidden";
    f.window.show();
    ASSERT_TRUE(pumpUntil([&] { return f.clock.isTicking(); }, 2000));
    EXPECT_TRUE(f.dots->testAttribute(Qt::WA_TransparentForMouseEvents));
    f.dots->setAccessibilityDescription(QStringLiteral("Instrumental break. Lyrics resume after this interval."));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(f.dots);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Instrumental break. Lyrics resume after this interval."));
}
