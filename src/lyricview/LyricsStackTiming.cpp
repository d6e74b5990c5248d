/*
 * Keeps the active line, the set of singing lines and the finished flag in step with playback
 * without working on every frame. A restart compares a key of the inputs that matter and, when it
 * differs, runs a pass; the pass samples the position, updates the three states, redraws if one
 * changed, and sets a timer for the next lyric boundary, which runs the pass again. The chain ends
 * by itself when playback stops, the widget is hidden or the lyrics are over, and a new key starts
 * it again.
 */
#include "LyricsStack.h"

#include "LyricBoundarySchedule.h"
#include "LyricViewHost.h"

#include "core/Clock.h"
#include "model/LyricMotion.h"

namespace vt {

namespace {

using Row = LyricsDocument::Row;

} // namespace

void LyricsStack::restartTiming()
{
    TimingTaskKey key;
    key.line = m_displayed.lines.isEmpty() ? std::nullopt : std::optional(m_displayed.lines.first().id);
    key.jump = m_host.playbackJumpRevision();
    key.playing = m_host.isPlaying();
    key.visible = m_host.widgetVisible();
    key.sample = m_host.snapshot() ? m_host.snapshot()->position : 0;
    // An equal key leaves the pending timer alone, so repeated calls with unchanged inputs neither
    // run a pass nor put off the next wake.
    if (m_timingKey == key) {
        return;
    }
    m_timingKey = key;
    m_timingTimer.reset();
    timingPass();
}

void LyricsStack::timingPass()
{
    // Drops a wake still pending from an earlier pass, so two chains of wakes cannot run side by
    // side.
    m_timingTimer.reset();
    // One position for the whole pass.
    const double position = m_host.interpolatedPosition();
    const double duration = m_host.snapshot() ? m_host.snapshot()->duration : 0;
    bool changed = false;
    if (const int index = LyricMotion::activeIndex(m_displayed, position); index != m_activeIndex) {
        m_activeIndex = index;
        changed = true;
    }
    if (QSet<int> singing = LyricMotion::activeIndices(m_displayed, position, duration); singing != m_singing) {
        m_singing = std::move(singing);
        changed = true;
    }
    if (const bool finished = LyricMotion::lyricsHaveEnded(m_host.lyrics(), position, duration);
        finished != m_finished) {
        m_finished = finished;
        changed = true;
    }
    if (changed) {
        // Derived state comes first, since the new indices are already stored by now; the frames
        // and the repaint follow it.
        refreshDerived();
        updateFrames();
        invalidate();
    }
    if (m_host.isPlaying() && m_host.widgetVisible() && !m_finished) {
        const double sleep =
            LyricBoundarySchedule::wholeMilliseconds(LyricBoundarySchedule::delay(m_displayed.lines, position))
            / 1000.0;
        m_timingTimer = m_clock.schedule(sleep, [this] {
            ++m_timingWakes;
            timingPass();
        });
    }
}

int LyricsStack::followIndexNow() const
{
    // Works from the position at this instant, not from m_activeIndex, which can be as old as the
    // last pass.
    return LyricVocalGroups::followIndex(LyricMotion::activeIndex(m_displayed, m_host.interpolatedPosition()),
                                         m_groups);
}

} // namespace vt
