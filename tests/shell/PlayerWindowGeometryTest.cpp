/*
 * Checks the frame arithmetic on plain rectangles, without a window or a screen. Three tables
 * cover fitting a frame into a visible area, squaring it after a resize, and moving its edges with
 * a grip; each row names a rule and gives the exact rectangle expected. The minimum side of 220
 * runs through them, and it decides when keeping the centre gives way to a plain clamp.
 */
#include "shell/PlayerWindowGeometry.h"

#include <gtest/gtest.h>

using namespace vt;
namespace G = vt::PlayerWindowGeometry;

namespace {

// One row for constrained(). With centered set, the frame keeps its middle and shrinks evenly on
// both sides where it can; otherwise it is moved inside and shrunk only if it is larger than the
// visible area.
struct ConstrainCase {
    const char* name;
    QRectF frame;
    QRectF visible;
    bool centered;
    QRectF expected;
};

} // namespace

// Rectangles print as (x, y, w, h) in failures.
void PrintTo(const QRectF& r, std::ostream* out)
{
    *out << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

TEST(PlayerWindowGeometryTest, ConstrainedKeepsThePanelOnScreen)
{
    const QRectF screen(0, 0, 1440, 875);
    // In the first row the frame is moved to 1440 - 640 = 800 and 875 - 440 = 435. In the second
    // the centre lies at 1320, 120 from the right edge, so the width becomes 240. A centre at 1330
    // leaves 110 and just reaches 220; one at 1439 would leave a width of 2, so the clamp is used.
    const ConstrainCase cases[] = {
        {"clamped into the corner", {1300, 700, 640, 440}, screen, false, {800, 435, 640, 440}},
        {"centre kept, shrunk symmetrically", {1000, 100, 640, 440}, screen, true, {1200, 100, 240, 440}},
        {"larger than the screen", {-50, -20, 2000, 1000}, screen, false, {0, 0, 1440, 875}},
        {"larger than the screen, centre kept", {-50, -20, 2000, 1000}, screen, true, {460, 85, 980, 790}},
        {"centre outside falls back to the clamp", {1500, 100, 640, 440}, screen, true, {800, 100, 640, 440}},
        {"already inside", {100, 100, 640, 440}, screen, true, {100, 100, 640, 440}},
        // A centre one point inside the right edge would give a 2-point panel.
        {"sliver near the edge is clamped instead", {1119, 200, 640, 440}, screen, true, {800, 200, 640, 440}},
        {"sliver near the top is clamped instead", {300, -219, 640, 440}, screen, true, {300, 0, 640, 440}},
        {"minimum exactly kept centred", {1110, 100, 440, 440}, screen, true, {1220, 100, 220, 440}},
        // A screen smaller than the minimum cannot hold it: centring stands.
        {"tiny screen keeps the centred result", {0, 0, 400, 400}, {0, 0, 200, 600}, true, {0, 0, 200, 400}},
        {"offset visible area", {0, 0, 640, 440}, {100, 30, 1340, 845}, false, {100, 30, 640, 440}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(G::constrained(c.frame, c.visible, c.centered), c.expected) << c.name;
    }
}

TEST(PlayerWindowGeometryTest, SquaredKeepsTheTopLeftCorner)
{
    struct Case {
        const char* name;
        // The size before the resize began. The side whose length differs more from it, in either
        // direction, sets the square.
        QSizeF start;
        QRectF frame;
        QRectF expected;
    } cases[] = {
        {"width changed more", {300, 300}, {40, 60, 330, 310}, {40, 60, 330, 330}},
        {"height changed more", {300, 300}, {40, 60, 310, 350}, {40, 60, 350, 350}},
        {"a tie takes the width", {300, 300}, {40, 60, 320, 280}, {40, 60, 320, 320}},
        {"shrinking wins by change, not size", {400, 400}, {40, 60, 250, 390}, {40, 60, 250, 250}},
        {"never under the minimum", {300, 300}, {40, 60, 200, 240}, {40, 60, 220, 220}},
    };
    for (const auto& c : cases) {
        // For 400 by 400 resized to 250 by 390 the changes are 150 and 10, so 250 wins although it
        // is the smaller side. A result of 200 is raised to 220.
        EXPECT_EQ(G::squared(c.start, c.frame), c.expected) << c.name;
    }
}

TEST(PlayerWindowGeometryTest, GripDragsMoveTheirEdges)
{
    const QRectF start(100, 100, 400, 300);
    struct Case {
        const char* name;
        // Edge flags joined with |, so a corner is two edges. Movement along an axis without a
        // flagged edge is ignored: the right edge dragged by (50, 30) keeps its height of 300.
        int edges;
        QPointF delta;
        bool centered;
        QRectF expected;
    } cases[] = {
        {"right edge", G::right, {50, 30}, false, {100, 100, 450, 300}},
        {"left edge", G::left, {50, 30}, false, {150, 100, 350, 300}},
        {"bottom-right corner", G::right | G::bottom, {20, -40}, false, {100, 100, 420, 260}},
        {"top-left corner", G::left | G::top, {-20, -40}, false, {80, 60, 420, 340}},
        {"held at the minimum keeps the far edge", G::left, {300, 0}, false, {280, 100, 220, 300}},
        {"about the centre, right", G::right, {50, 0}, true, {50, 100, 500, 300}},
        {"about the centre, top-left", G::left | G::top, {10, 10}, true, {110, 110, 380, 280}},
        {"about the centre at the minimum", G::bottom, {0, -200}, true, {100, 140, 400, 220}},
    };
    for (const auto& c : cases) {
        // The left edge dragged by 300 would leave a width of 100; it is held at 220 and x becomes
        // 500 - 220 = 280, so the right edge stays. About the centre a drag counts twice: 50 to
        // the right gives 500, starting at 50.
        EXPECT_EQ(G::resized(start, c.edges, c.delta, c.centered), c.expected) << c.name;
    }
}
