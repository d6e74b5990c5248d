#pragma once

#include "core/LyricsTimeline.h"

#include <QHash>
#include <QList>
#include <QUuid>

namespace vt {

// Lead lines with the background vocals sung behind them, one display group
// per lead line.
struct LyricVocalGroups {
    struct Row {
        // Position in the displayed lines handed to make().
        int index = 0;
        LyricLine line;

        friend bool operator==(const Row&, const Row&) = default;
    };

    struct Group {
        // The lead line's id.
        QUuid id;
        // The lead line first, then its background lines in line order.
        QList<Row> rows;

        friend bool operator==(const Group&, const Group&) = default;
    };

    // `parents` maps a background line to its lead line; entries naming a
    // missing line, the line itself or a lead that is itself a background
    // line are ignored.
    static QList<Group> make(const QList<LyricLine>& lines, const QHash<QUuid, QUuid>& parents);
    // The lead's index of the group holding `active`; `active` itself when
    // no group holds it.
    static int followIndex(int active, const QList<Group>& groups);

    // followIndex from a table of every row's lead, built once for a list
    // of groups; it keeps a shallow copy of the list, so a list sharing it
    // is that one.
    class LeadTable {
    public:
        // The table for `groups`: this one when it was built for that very
        // list, else a new one.
        const LeadTable& of(const QList<Group>& groups);
        int followIndex(int active) const { return m_leads.value(active, active); }

    private:
        QList<Group> m_groups;
        QHash<int, int> m_leads;
    };
};

} // namespace vt
