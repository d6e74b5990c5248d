#pragma once

#include "LyricTimingIndex.h"
#include "LyricVocalGroups.h"

#include "core/LyricsTimeline.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

class Clock;
class ClockTimer;
class LyricViewHost;

// The song as the lyric column shows it (the host's lines with their
// instrumental breaks, grouped by voice) and which of its lines are active,
// sung and past: one pass at a time, woken exactly at the next line boundary
// while the song plays where it can be seen.
class LyricLineTiming {
public:
    // `changed` runs after a pass that moved the active, sung or finished
    // lines on.
    LyricLineTiming(LyricViewHost& host, Clock& clock, std::function<void()> changed);
    ~LyricLineTiming();

    // Takes the host's song in when it is another than the one held (or the
    // first), at the host's position; true then. The same song's lines are
    // grouped again when their voices changed.
    bool takeSong();
    bool hasSong() const { return m_loaded; }

    const LyricsTimeline& displayed() const { return m_displayed; }
    const QList<LyricVocalGroups::Group>& groups() const { return m_groups; }
    int activeIndex() const { return m_activeIndex; }
    const QSet<int>& singing() const { return m_singing; }
    bool isSung(int index) const { return m_singing.contains(index); }
    bool finished() const { return m_finished; }
    // The active line at the host's position now, as a pass would find it.
    int currentIndex() const;
    // The line following holds at the anchor for the active line `active`.
    int followIndex(int active) const;

    // Starts the pass anew when what it depends on changed: the song, a
    // seek, playing, visibility, the host's latest sample.
    void restart();
    // The pass's timer is waiting, and how often it has woken.
    bool isScheduled() const { return m_timer != nullptr; }
    int wakeCount() const { return m_wakes; }

private:
    // The identity of a pass: a change of any field starts it anew.
    struct Key {
        std::optional<QUuid> line;
        int jump = 0;
        bool playing = false;
        bool visible = false;
        double sample = 0;

        friend bool operator==(const Key&, const Key&) = default;
    };

    void pass();

    LyricViewHost& m_host;
    Clock& m_clock;
    std::function<void()> m_changed;

    bool m_loaded = false;
    // The host's first line when the song was taken in.
    std::optional<QUuid> m_firstLine;
    QHash<QUuid, QUuid> m_parents;
    LyricsTimeline m_displayed;
    QList<LyricVocalGroups::Group> m_groups;
    // The lookups of the displayed lines, of the host's own, and of the
    // groups, built once per song.
    LyricTimingIndex m_displayedTiming;
    LyricTimingIndex m_lyricsTiming;
    mutable LyricVocalGroups::LeadTable m_leads;

    int m_activeIndex = -1;
    QSet<int> m_singing;
    bool m_finished = false;

    std::optional<Key> m_key;
    std::unique_ptr<ClockTimer> m_timer;
    int m_wakes = 0;
};

} // namespace vt
