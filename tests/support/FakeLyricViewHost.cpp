#include "FakeLyricViewHost.h"

#include "platform/FrameClock.h"

namespace vt::test {

FakeLyricViewHost::FakeLyricViewHost(FrameClock& clock, QObject* parent)
    : LyricViewHost(parent), m_clock(clock), m_sample(clock.now())
{
}

double FakeLyricViewHost::interpolatedPosition() const
{
    return m_position + (m_playing ? m_clock.now() - m_sample : 0.0);
}

void FakeLyricViewHost::setPosition(double position)
{
    m_position = position;
    m_sample = m_clock.now();
    notifyChanged();
}

void FakeLyricViewHost::setPlaying(bool playing)
{
    m_position = interpolatedPosition();
    m_sample = m_clock.now();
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

} // namespace vt::test
