/*
 * Sorts displayed lines into groups of a lead and its background vocals, and maps a row back to
 * its lead so that scrolling can follow the group. make() first filters the parent map, then
 * collects background rows by lead, then emits groups in line order. LeadTable answers the same
 * question as followIndex from a hash, which it rebuilds when handed a different list.
 */
#include "LyricVocalGroups.h"

#include <QSet>

namespace vt {

QList<LyricVocalGroups::Group> LyricVocalGroups::make(const QList<LyricLine>& lines, const QHash<QUuid, QUuid>& parents)
{
    QSet<QUuid> ids;
    for (const LyricLine& line : lines) {
        ids.insert(line.id);
    }
    QHash<QUuid, QUuid> usable;
    // A line kept here gets no group of its own, so its lead must have one. With a to b and b to
    // c, a to b is dropped: b is no lead, and a would otherwise vanish from the groups.
    for (auto entry = parents.constBegin(); entry != parents.constEnd(); ++entry) {
        if (ids.contains(entry.key()) && ids.contains(entry.value()) && entry.key() != entry.value()
            && !parents.contains(entry.value())) {
            usable.insert(entry.key(), entry.value());
        }
    }
    QHash<QUuid, QList<Row>> backgrounds;
    for (int i = 0; i < lines.size(); ++i) {
        if (const auto lead = usable.constFind(lines[i].id); lead != usable.constEnd()) {
            backgrounds[*lead].append(Row{i, lines[i]});
        }
    }
    QList<Group> groups;
    for (int i = 0; i < lines.size(); ++i) {
        if (usable.contains(lines[i].id)) {
            continue;
        }
        Group group{lines[i].id, {Row{i, lines[i]}}};
        group.rows.append(backgrounds.value(lines[i].id));
        groups.append(std::move(group));
    }
    return groups;
}

const LyricVocalGroups::LeadTable& LyricVocalGroups::LeadTable::of(const QList<Group>& groups)
{
    if (groups.isSharedWith(m_groups)) {
        return *this;
    }
    m_groups = groups;
    m_leads.clear();
    // The first group holding a row is the one followIndex finds.
    for (const Group& group : groups) {
        for (const Row& row : group.rows) {
            // Leads that share an id each receive the same background rows, so a row can occur in
            // several groups.
            if (!m_leads.contains(row.index)) {
                m_leads.insert(row.index, group.rows.first().index);
            }
        }
    }
    return *this;
}

int LyricVocalGroups::followIndex(int active, const QList<Group>& groups)
{
    for (const Group& group : groups) {
        for (const Row& row : group.rows) {
            if (row.index == active) {
                return group.rows.first().index;
            }
        }
    }
    return active;
}

} // namespace vt
