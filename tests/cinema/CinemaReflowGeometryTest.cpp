/*
 * Pins down the frames of the four parts of the cinema view, as pure numbers first and then on
 * real widgets. frames() takes a size, an expansion from 0 (collapsed) to 1 (expanded) and the
 * heights of the text and the controls, and blends between the two ends.
 * CinemaReflowLayout::place() asks the text and controls for their heights at the proposed widths,
 * then sets all four geometries inside the given bounds.
 */
#include "cinema/CinemaReflowGeometry.h"
#include "cinema/CinemaReflowLayout.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vt;
using namespace vt::CinemaReflowGeometry;

namespace {

// The trace names the part, since a failed number alone would not tell which rectangle was wrong.
void expectRect(const QRectF& actual, const QRectF& expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

const QSizeF worked(900, 600);

} // namespace

TEST(CinemaReflowGeometryTest, WorkedSizeGivesItsCollapsedExpandedAndBlendedFrames)
{
    // The left column is stacked with gaps of 14 and centred: 306 + 14 + 60 + 14 + 80 = 474, and
    // (600 - 474) / 2 = 63 is the artwork's top.
    const Frames expanded = frames(worked, 1, true, 60, 80);
    expectRect(expanded[artwork], {67.5, 63, 306, 306}, "expanded artwork");
    expectRect(expanded[trackText], {67.5, 383, 306, 60}, "expanded text");
    expectRect(expanded[controls], {67.5, 457, 306, 80}, "expanded controls");
    expectRect(expanded[lyrics], {421.5, 28, 438, 544}, "expanded lyrics");

    // The text starts 18 after the artwork, at 54 + 90 + 18 = 162, and takes the rest of the 792
    // wide content: 792 - 108 = 684. The controls start at 600, the bottom edge, and so lie out of
    // view.
    const Frames collapsed = frames(worked, 0, true, 60, 80);
    expectRect(collapsed[artwork], {54, 21, 90, 90}, "collapsed artwork");
    expectRect(collapsed[trackText], {162, 51, 684, 60}, "collapsed text");
    expectRect(collapsed[controls], {54, 600, 306, 80}, "collapsed controls");
    expectRect(collapsed[lyrics], {54, 129, 792, 435}, "collapsed lyrics");
    // The text block and the artwork share their bottom edge.
    EXPECT_DOUBLE_EQ(collapsed[artwork].bottom(), collapsed[trackText].bottom());

    // Each number is the mean of its two ends: the artwork's x is (67.5 + 54) / 2 = 60.75 and its
    // side (306 + 90) / 2 = 198.
    const Frames half = frames(worked, 0.5, true, 60, 80);
    expectRect(half[artwork], {60.75, 42, 198, 198}, "half artwork");
    expectRect(half[lyrics], {237.75, 78.5, 615, 489.5}, "half lyrics");
}

TEST(CinemaReflowGeometryTest, BlendOutsideTheRangeClampsAndNanCountsAsCollapsed)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double expansion;
        double equivalent;
    };
    // NaN needs its own case because comparisons with it are false, so a plain clamp could let it
    // through into the frames.
    for (const Case c : {Case{-1, 0}, Case{2, 1}, Case{nan, 0}, Case{-std::numeric_limits<double>::infinity(), 0},
                         Case{std::numeric_limits<double>::infinity(), 1}}) {
        SCOPED_TRACE(c.expansion);
        const Frames actual = frames(worked, c.expansion, true, 60, 80);
        const Frames expected = frames(worked, c.equivalent, true, 60, 80);
        for (std::size_t i = 0; i < 4; ++i) {
            expectRect(actual[i], expected[i], "part");
        }
    }
}

TEST(CinemaReflowGeometryTest, LargeNarrowAndControlFreeSizes)
{
    const QSizeF large(2400, 1300);
    const Frames expanded = frames(large, 1, true, 70, 90);
    // 760 is the largest side; the size of 4000 x 2000 below gives it too.
    EXPECT_DOUBLE_EQ(expanded[artwork].width(), 760);
    EXPECT_DOUBLE_EQ(expanded[artwork].x(), 250);
    EXPECT_DOUBLE_EQ(expanded[artwork].y(), 176);
    const Frames collapsed = frames(large, 0, true, 70, 90);
    EXPECT_DOUBLE_EQ(collapsed[lyrics].width(), 1320);
    EXPECT_DOUBLE_EQ(collapsed[lyrics].x(), 540);
    EXPECT_DOUBLE_EQ(collapsed[artwork].width(), 140);

    const QSizeF narrow(100, 600);
    EXPECT_DOUBLE_EQ(contentWidth(narrow), 44);
    // The 44 of content leaves no room beside the artwork, so the width is held at 1 instead of
    // going negative.
    EXPECT_DOUBLE_EQ(frames(narrow, 0, true, 40, 40)[trackText].width(), 1);

    // Without controls the artwork takes 0.72 of the height, inside the same width cap.
    EXPECT_DOUBLE_EQ(expandedSide({900, 400}, true), 260);
    // 0.72 x 400 = 288. At a height of 600 that would be 432, so the width cap of 306 decides.
    EXPECT_DOUBLE_EQ(expandedSide({900, 400}, false), 288);
    EXPECT_DOUBLE_EQ(expandedSide({900, 600}, false), 306);
    EXPECT_DOUBLE_EQ(expandedSide({4000, 2000}, false), 760);
}

TEST(CinemaReflowGeometryTest, TrackTextProposalExtrapolatesButNeverFallsBelowOne)
{
    // Collapsed width 684, expanded 306.
    EXPECT_DOUBLE_EQ(trackTextProposalWidth(worked, 0, true), 684);
    EXPECT_DOUBLE_EQ(trackTextProposalWidth(worked, 1, true), 306);
    EXPECT_DOUBLE_EQ(trackTextProposalWidth(worked, 0.5, true), 495);
    // Unlike the frames, the proposal isn't clamped to the range: 684 + 378 = 1062.
    EXPECT_DOUBLE_EQ(trackTextProposalWidth(worked, -1, true), 1062);
    // 2 x 306 - 684 would be -72.
    EXPECT_DOUBLE_EQ(trackTextProposalWidth(worked, 2, true), 1);
    EXPECT_DOUBLE_EQ(trackTextProposalWidth(worked, std::numeric_limits<double>::quiet_NaN(), true), 684);
    EXPECT_DOUBLE_EQ(trackTextProposalWidth(worked, std::numeric_limits<double>::infinity(), true), 1);
}

namespace {

// A part that answers a fixed height and records the width it was asked at.
class MeasuredPart : public QWidget {
public:
    explicit MeasuredPart(int height) : m_height(height) {}
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        askedWidth = width;
        return m_height;
    }
    // Mutable because heightForWidth() is const; -1 means the part was never asked.
    mutable int askedWidth = -1;

private:
    int m_height;
};

} // namespace

TEST(CinemaReflowLayoutTest, PlacesFourPartsAtTheirFramesInsideTheBounds)
{
    // Declared before the parts, so they are destroyed first and leave their parent. Otherwise the
    // host would delete them as its children, although they live on the stack.
    QWidget host;
    MeasuredPart art(0), text(60), controlsPart(80), lyricsPart(0);
    for (QWidget* w : {static_cast<QWidget*>(&art), static_cast<QWidget*>(&text), static_cast<QWidget*>(&controlsPart),
                       static_cast<QWidget*>(&lyricsPart)}) {
        w->setParent(&host);
    }
    CinemaReflowLayout layout;
    layout.expansion = 1;
    // The order of the list decides the role of each widget. The origin is added to the frames:
    // 67.5 + 10 = 77.5 rounds to 78, and 63 + 20 = 83.
    ASSERT_TRUE(layout.place(QRectF(10, 20, 900, 600), {&art, &text, &controlsPart, &lyricsPart}));
    EXPECT_EQ(text.askedWidth, 306);
    EXPECT_EQ(controlsPart.askedWidth, 306);
    // This part answers a height of 0, yet gets the full square: the artwork's size comes from the
    // frame alone.
    EXPECT_EQ(art.geometry(), QRect(78, 83, 306, 306));
    EXPECT_EQ(text.geometry(), QRect(78, 403, 306, 60));
    EXPECT_EQ(controlsPart.geometry(), QRect(78, 477, 306, 80));

    layout.expansion = 0;
    layout.place(QRectF(0, 0, 900, 600), {&art, &text, &controlsPart, &lyricsPart});
    EXPECT_EQ(text.askedWidth, 684);
    EXPECT_EQ(controlsPart.geometry().top(), 600);

    // Three or five parts are refused before anything moves, so the geometry from the last good
    // call must survive.
    const QRect before = art.geometry();
    EXPECT_FALSE(layout.place(QRectF(0, 0, 500, 500), {&art, &text, &controlsPart}));
    EXPECT_FALSE(layout.place(QRectF(0, 0, 500, 500), {&art, &text, &controlsPart, &lyricsPart, &art}));
    EXPECT_EQ(art.geometry(), before);

    // A dimension that isn't proposed falls back to 10; a given one is taken as it is.
    EXPECT_EQ(CinemaReflowLayout::sizeThatFits(std::nullopt, 300.0), QSizeF(10, 300));
    EXPECT_EQ(CinemaReflowLayout::sizeThatFits(640.0, std::nullopt), QSizeF(640, 10));
}
