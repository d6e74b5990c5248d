/*
 * Checks how lyric lines are gathered into groups, each a lead line followed by its background
 * lines, from a map of background line to lead. The groups are then used to turn the index of a
 * sung line into the index of its lead, which is the line to follow. A reusable lead table has to
 * give the same answers as the direct walk over the groups, even after a list was changed in
 * place.
 */
#include "lyricview/LyricVocalGroups.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vt;

namespace {

LyricLine named(const QString& text)
{
    LyricLine line;
    line.text = text;
    return line;
}

// The groups as text: each group's rows' texts and indices.
std::vector<std::vector<std::pair<QString, int>>> shape(const QList<LyricVocalGroups::Group>& groups)
{
    std::vector<std::vector<std::pair<QString, int>>> out;
    for (const auto& group : groups) {
        std::vector<std::pair<QString, int>> rows;
        for (const auto& row : group.rows) {
            rows.emplace_back(row.line.text, row.index);
        }
        // Needs at least one row in the group. This holds for the lists passed here, which come
        // from grouping lines and not from hand-made groups.
        EXPECT_EQ(group.id, group.rows.first().line.id) << "a group is named by its lead line";
        out.push_back(rows);
    }
    return out;
}

} // namespace

TEST(LyricVocalGroups, LeadLinesGatherTheirUsableBackgroundLines)
{
    const LyricLine a = named(QStringLiteral("A"));
    const LyricLine b = named(QStringLiteral("B"));
    const LyricLine c = named(QStringLiteral("C"));
    const LyricLine d = named(QStringLiteral("D"));
    const QUuid stranger = QUuid::createUuid();
    using Shape = std::vector<std::vector<std::pair<QString, int>>>;
    struct Case {
        const char* what;
        QList<LyricLine> lines;
        QHash<QUuid, QUuid> parents;
        Shape expected;
    };
    // The parents map leads from a background line to its lead, and each expected number is the
    // line's place in the input list. Groups follow the order of their leads, and backgrounds that
    // of the input rather than the map. In the chain, B stands behind C and so cannot lead A,
    // which is left in a group of its own.
    const Case cases[] = {
        {"no map", {a, b, c}, {}, {{{QStringLiteral("A"), 0}}, {{QStringLiteral("B"), 1}}, {{QStringLiteral("C"), 2}}}},
        {"B behind A",
         {a, b, c},
         {{b.id, a.id}},
         {{{QStringLiteral("A"), 0}, {QStringLiteral("B"), 1}}, {{QStringLiteral("C"), 2}}}},
        {"background listed first", {b, a}, {{b.id, a.id}}, {{{QStringLiteral("A"), 1}, {QStringLiteral("B"), 0}}}},
        {"chains are cut",
         {a, b, c},
         {{a.id, b.id}, {b.id, c.id}},
         {{{QStringLiteral("A"), 0}}, {{QStringLiteral("C"), 2}, {QStringLiteral("B"), 1}}}},
        {"a line behind itself", {a, b}, {{a.id, a.id}}, {{{QStringLiteral("A"), 0}}, {{QStringLiteral("B"), 1}}}},
        {"a lead that is not shown",
         {a, b},
         {{a.id, stranger}},
         {{{QStringLiteral("A"), 0}}, {{QStringLiteral("B"), 1}}}},
        {"two backgrounds keep their order",
         {a, c, b, d},
         {{d.id, a.id}, {b.id, a.id}},
         {{{QStringLiteral("A"), 0}, {QStringLiteral("B"), 2}, {QStringLiteral("D"), 3}}, {{QStringLiteral("C"), 1}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shape(LyricVocalGroups::make(c.lines, c.parents)), c.expected) << c.what;
    }
}

TEST(LyricVocalGroups, TheFollowIndexIsTheLeadOfTheSungLinesGroup)
{
    const LyricLine a = named(QStringLiteral("A"));
    const LyricLine b = named(QStringLiteral("B"));
    const LyricLine c = named(QStringLiteral("C"));
    const auto groups = LyricVocalGroups::make({a, b, c}, {{b.id, a.id}});
    // Rows 0 and 1 share the group led by row 0. An index that no group holds, such as -1 or 7,
    // comes back unchanged.
    const std::pair<int, int> cases[] = {{1, 0}, {0, 0}, {2, 2}, {-1, -1}, {7, 7}};
    for (const auto& [active, expected] : cases) {
        EXPECT_EQ(LyricVocalGroups::followIndex(active, groups), expected) << active;
    }
    EXPECT_EQ(LyricVocalGroups::followIndex(3, {}), 3);
}

TEST(LyricVocalGroups, TheLeadTableFollowsAsTheWalkOverEveryGroupDoes)
{
    const LyricLine a = named(QStringLiteral("A"));
    const LyricLine b = named(QStringLiteral("B"));
    const LyricLine c = named(QStringLiteral("C"));
    const LyricLine d = named(QStringLiteral("D"));
    using Group = LyricVocalGroups::Group;
    using Row = LyricVocalGroups::Row;
    // In the second list C stands behind D, so following row 2 leads forward to row 3: a lead need
    // not come before its background.
    const QList<QList<Group>> lists{
        {},
        LyricVocalGroups::make({a, b, c, d}, {{b.id, a.id}, {c.id, d.id}}),
        LyricVocalGroups::make({b, a}, {{b.id, a.id}}),
        // Made by hand: a row in two groups belongs to the first, and a group
        // without rows holds none.
        {Group{a.id, {Row{2, a}, Row{0, b}}}, Group{c.id, {}}, Group{c.id, {Row{5, c}, Row{0, d}, Row{2, a}}}},
    };
    // The same table is used for each list in turn, so it must not answer from the groups it was
    // given before.
    LyricVocalGroups::LeadTable table;
    for (const auto& groups : lists) {
        // Runs from -1 to one past 5, the highest row index in the lists, so indices outside the
        // groups are compared as well.
        for (int active = -1; active <= 6; ++active) {
            EXPECT_EQ(table.of(groups).followIndex(active), LyricVocalGroups::followIndex(active, groups)) << active;
        }
    }
    // A list changed where it stands is taken in again.
    QList<Group> groups = LyricVocalGroups::make({a, b, c}, {});
    EXPECT_EQ(table.of(groups).followIndex(1), 1);
    // Row 1 is now in the first group as well as its own. The first group holding it wins, so its
    // lead changes from 1 to 0.
    groups[0].rows.append(Row{1, b});
    EXPECT_EQ(table.of(groups).followIndex(1), 0);
}
