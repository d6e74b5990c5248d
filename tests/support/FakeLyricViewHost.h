#pragma once

#include "lyricview/LyricViewHost.h"

namespace vt {
class FrameClock;
}

namespace vt::test {

// A host the test sets member by member. The position advances with the
// given frame clock while playing, from where it was last set. (No Q_OBJECT:
// the shared test library must not need the lyric views' meta-objects.)
class FakeLyricViewHost final : public LyricViewHost {
public:
    explicit FakeLyricViewHost(FrameClock& clock, QObject* parent = nullptr);

    double interpolatedPosition() const override;
    bool isPlaying() const override { return m_playing; }
    LyricsAnimation effectiveLyricsAnimation() const override { return m_style; }
    const QSet<QUuid>& oppositeAlignedLyricLineIDs() const override { return m_opposite; }
    const QSet<QUuid>& backgroundLyricLineIDs() const override { return m_background; }
    bool isResizingPlayer() const override { return m_resizing; }
    const QHash<QUuid, QList<LyricMotion::WordGroup>>& wordGroupsByLine() const override { return m_groups; }

    void setPosition(double position);
    void setPlaying(bool playing);
    void setStyle(LyricsAnimation style);
    void setOppositeAligned(QSet<QUuid> ids);
    void setBackground(QSet<QUuid> ids);
    void setResizing(bool resizing);
    void setWordGroups(QHash<QUuid, QList<LyricMotion::WordGroup>> groups);

private:
    FrameClock& m_clock;
    double m_position = 0;
    double m_sample = 0;
    bool m_playing = false;
    LyricsAnimation m_style = LyricsAnimation::word;
    QSet<QUuid> m_opposite;
    QSet<QUuid> m_background;
    bool m_resizing = false;
    QHash<QUuid, QList<LyricMotion::WordGroup>> m_groups;
};

} // namespace vt::test
