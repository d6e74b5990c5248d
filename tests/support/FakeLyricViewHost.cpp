/*
 * Serves the lyric views with values the test sets, and works out the playback position from a
 * base position and the clock reading at which it was taken. The setters store their value and
 * then call notifyChanged(), so state is already updated when listeners run.
 */
#include "FakeLyricViewHost.h"

#include "core/Clock.h"
#include "platform/FrameClock.h"

namespace vt::test {

// The clock is captured by reference and must outlive this host.
FakeLyricViewHost::FakeLyricViewHost(FrameClock& clock, QObject* parent)
    : LyricViewHost(parent), m_now([&clock] { return clock.now(); }), m_sample(clock.now())
{
}

FakeLyricViewHost::FakeLyricViewHost(Clock& clock, QObject* parent)
    : LyricViewHost(parent), m_now([&clock] { return clock.now(); }), m_sample(clock.now())
{
}

// Position 10 set at clock 5 reads 12.5 at clock 7.5 while playing, and stays 10 while paused.
double FakeLyricViewHost::interpolatedPosition() const
{
    return m_position + (m_playing ? m_now() - m_sample : 0.0);
}

void FakeLyricViewHost::setPosition(double position)
{
    m_position = position;
    m_sample = m_now();
    // A new report carries the position it was sampled at.
    if (m_snapshot) {
        m_snapshot->position = position;
    }
    notifyChanged();
}

void FakeLyricViewHost::setPlaying(bool playing)
{
    // Banks the elapsed time under the old playing state, so it must come before the two
    // assignments below. Pausing at clock 8 after setting 10 at clock 5 stores 13.
    m_position = interpolatedPosition();
    m_sample = m_now();
    m_playing = playing;
    notifyChanged();
}

void FakeLyricViewHost::setStyle(LyricsAnimation style)
{
    m_style = style;
    notifyChanged();
}

void FakeLyricViewHost::setOppositeAligned(QSet<QUuid> ids)
{
    m_opposite = std::move(ids);
    notifyChanged();
}

void FakeLyricViewHost::setBackground(QSet<QUuid> ids)
{
    m_background = std::move(ids);
    notifyChanged();
}

void FakeLyricViewHost::setResizing(bool resizing)
{
    m_resizing = resizing;
    notifyChanged();
}

void FakeLyricViewHost::setWordGroups(QHash<QUuid, QList<LyricMotion::WordGroup>> groups)
{
    m_groups = std::move(groups);
    notifyChanged();
}

// Changes no state and notifies no one; tests read the list through performed().
void FakeLyricViewHost::perform(SystemMediaTransport::Command command, std::optional<double> position)
{
    m_performed.append({command, position});
}

void FakeLyricViewHost::setLyrics(LyricsTimeline lyrics)
{
    m_lyrics = std::move(lyrics);
    // Drops groups from an earlier setWordGroups(), so custom groups must be set after the lyrics.
    m_groups.clear();
    for (const LyricLine& line : m_lyrics.lines) {
        m_groups.insert(line.id, LyricMotion::groups(line));
    }
    notifyChanged();
}

void FakeLyricViewHost::setBackgroundParents(QHash<QUuid, QUuid> parents)
{
    m_parents = std::move(parents);
    notifyChanged();
}

// Leaves the interpolated position alone; setPosition() moves both.
void FakeLyricViewHost::setSnapshot(std::optional<MusicSnapshot> snapshot)
{
    m_snapshot = std::move(snapshot);
    notifyChanged();
}

void FakeLyricViewHost::setPresentation(PlaybackPresentation presentation)
{
    m_presentation = std::move(presentation);
    notifyChanged();
}

void FakeLyricViewHost::setCredits(QList<SpicyCredit> credits)
{
    m_credits = std::move(credits);
    notifyChanged();
}

void FakeLyricViewHost::setWidgetVisible(bool visible)
{
    m_visible = visible;
    notifyChanged();
}

void FakeLyricViewHost::setFontScale(double scale)
{
    m_fontScale = scale;
    notifyChanged();
}

void FakeLyricViewHost::jumpTo(double position)
{
    // Raised before setPosition() notifies, so listeners see the new revision and position
    // together.
    ++m_jumpRevision;
    setPosition(position);
}

} // namespace vt::test
