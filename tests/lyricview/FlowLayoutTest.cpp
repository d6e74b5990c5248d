/*
 * Checks how FlowLayout::arrange places items in rows from left to right and what total size it
 * reports.
 */
#include "lyricview/FlowLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vt;

TEST(FlowLayout, WrapsRowsAndReportsTheirSize)
{
    struct Case {
        const char* what;
        QList<QSizeF> sizes;
        qreal width;
        qreal spacing;
        QSizeF size;
        QList<QPointF> points;
    };
    const qreal infinite = INFINITY;
    // A finite width is returned as the width of the result, while an infinite one gives the
    // widest row. With spacing 5 and width 70, two items need 30 + 5 + 30 = 65, so the third wraps
    // to y = 10 + 5 = 15.
    const Case cases[] = {
        {"nothing", {}, 100, 0, {100, 0}, {}},
        {"one row, natural width", {{30, 10}, {40, 12}}, infinite, 0, {70, 12}, {{0, 0}, {30, 0}}},
        {"wraps at the width", {{30, 10}, {40, 12}, {50, 8}}, 75, 0, {75, 20}, {{0, 0}, {30, 0}, {0, 12}}},
        {"an exact fit stays", {{30, 10}, {45, 10}}, 75, 0, {75, 10}, {{0, 0}, {30, 0}}},
        {"too wide on an empty row stays there", {{90, 10}, {20, 10}}, 50, 0, {50, 20}, {{0, 0}, {0, 10}}},
        {"spacing between items and rows", {{30, 10}, {30, 10}, {30, 10}}, 70, 5, {70, 25}, {{0, 0}, {35, 0}, {0, 15}}},
        {"widest row without spacing", {{30, 10}, {30, 10}}, infinite, 5, {65, 10}, {{0, 0}, {35, 0}}},
    };
    for (const Case& c : cases) {
        const auto arranged = FlowLayout::arrange(c.sizes, c.width, c.spacing);
        EXPECT_EQ(arranged.size, c.size) << c.what;
        EXPECT_EQ(arranged.points, c.points) << c.what;
    }
}
