/*
 * Keeps the active, sung and finished state of the displayed song in step with the host's
 * position. takeSong() builds the lines and their lookups, restart() decides by its key whether a
 * new pass is due, and pass() updates the state, reports a change and books the next wake-up.
 * takeSong() does not run the callback, and it leaves the sung set empty until the next pass fills
 * it.
 */
#include "LyricLineTiming.h"

#include "LyricBoundarySchedule.h"
#include "LyricViewHost.h"

#include "core/Clock.h"
#include "model/LyricMotion.h"

namespace vt {

LyricLineTiming::LyricLineTiming(LyricViewHost& host, Clock& clock, std::function<void()> changed)
    : m_host(host), m_clock(clock), m_changed(std::move(changed))
{
}

// Defined here because the header only forward-declares ClockTimer, and destroying the unique_ptr
// needs the complete type.
LyricLineTiming::~LyricLineTiming() = default;

bool LyricLineTiming::takeSong()
{
    const LyricsTimeline& lyrics = m_host.lyrics();
    const std::optional<QUuid> first = lyrics.lines.isEmpty() ? std::nullopt : std::optional(lyrics.lines.first().id);
    // The first line's id stands for the whole song. An empty song has no id and would equal the
    // initial m_firstLine, so m_loaded is what lets a first empty song be taken in.
    if (m_loaded && first == m_firstLine) {
        if (m_host.backgroundLyricParents() != m_parents) {
            m_parents = m_host.backgroundLyricParents();
            m_groups = LyricVocalGroups::make(m_displayed.lines, m_parents);
        }
        return false;
    }
    const double position = m_host.interpolatedPosition();
    const double duration = m_host.snapshot() ? m_host.snapshot()->duration : 0;
    m_displayed = LyricMotion::withInterludes(lyrics);
    m_displayedTiming = LyricTimingIndex(m_displayed);
    m_parents = m_host.backgroundLyricParents();
    m_groups = LyricVocalGroups::make(m_displayed.lines, m_parents);
    m_activeIndex = m_displayedTiming.activeIndex(position);
    m_finished = m_lyricsTiming.of(lyrics).lyricsHaveEnded(position, duration);
    m_singing.clear();
    m_firstLine = first;
    m_loaded = true;
    return true;
}

int LyricLineTiming::currentIndex() const
{
    return m_displayedTiming.activeIndex(m_host.interpolatedPosition());
}

int LyricLineTiming::followIndex(int active) const
{
    return m_leads.of(m_groups).followIndex(active);
}

void LyricLineTiming::restart()
{
    Key key;
    key.line = m_displayed.lines.isEmpty() ? std::nullopt : std::optional(m_displayed.lines.constFirst().id);
    key.jump = m_host.playbackJumpRevision();
    key.playing = m_host.isPlaying();
    key.visible = m_host.widgetVisible();
    // A new sample changes the key, so a sleep worked out from the older position is dropped.
    key.sample = m_host.snapshot() ? m_host.snapshot()->position : 0;
    if (m_key == key) {
        return;
    }
    m_key = key;
    m_timer.reset();
    pass();
}

void LyricLineTiming::pass()
{
    m_timer.reset();
    // One position for the whole pass.
    const double position = m_host.interpolatedPosition();
    const double duration = m_host.snapshot() ? m_host.snapshot()->duration : 0;
    bool changed = false;
    if (const int index = m_displayedTiming.activeIndex(position); index != m_activeIndex) {
        m_activeIndex = index;
        changed = true;
    }
    if (QSet<int> singing = m_displayedTiming.activeIndices(position, duration); singing != m_singing) {
        m_singing = std::move(singing);
        changed = true;
    }
    // The end is judged on the host's own lines, not on the displayed ones with their breaks.
    if (const bool finished = m_lyricsTiming.of(m_host.lyrics()).lyricsHaveEnded(position, duration);
        finished != m_finished) {
        m_finished = finished;
        changed = true;
    }
    // All three states are stored before the callback runs, so it reads them from the same
    // position.
    if (changed) {
        m_changed();
    }
    // While paused, hidden or finished no timer waits; only a changed key in restart() gets passes
    // going again.
    if (m_host.isPlaying() && m_host.widgetVisible() && !m_finished) {
        const double sleep =
            LyricBoundarySchedule::wholeMilliseconds(m_displayedTiming.boundaryDelay(position)) / 1000.0;
        m_timer = m_clock.schedule(sleep, [this] {
            ++m_wakes;
            pass();
        });
    }
}

} // namespace vt
