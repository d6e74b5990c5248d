#pragma once

#include "lyricview/LyricViewHost.h"

#include <functional>
#include <utility>

namespace vt {
class Clock;
class FrameClock;
} // namespace vt

namespace vt::test {

// A host the test sets member by member. The position advances with the
// given frame clock (or clock) while playing, from where it was last set.
// (No Q_OBJECT: the shared test library must not need the lyric views'
// meta-objects.)
class FakeLyricViewHost final : public LyricViewHost {
public:
    explicit FakeLyricViewHost(FrameClock& clock, QObject* parent = nullptr);
    explicit FakeLyricViewHost(Clock& clock, QObject* parent = nullptr);

    double interpolatedPosition() const override;
    bool isPlaying() const override { return m_playing; }
    LyricsAnimation effectiveLyricsAnimation() const override { return m_style; }
    const QSet<QUuid>& oppositeAlignedLyricLineIDs() const override { return m_opposite; }
    const QSet<QUuid>& backgroundLyricLineIDs() const override { return m_background; }
    bool isResizingPlayer() const override { return m_resizing; }
    const QHash<QUuid, QList<LyricMotion::WordGroup>>& wordGroupsByLine() const override { return m_groups; }
    const LyricsTimeline& lyrics() const override { return m_lyrics; }
    const QHash<QUuid, QUuid>& backgroundLyricParents() const override { return m_parents; }
    const std::optional<MusicSnapshot>& snapshot() const override { return m_snapshot; }
    const PlaybackPresentation& presentation() const override { return m_presentation; }
    const QList<SpicyCredit>& spicyCredits() const override { return m_credits; }
    int playbackJumpRevision() const override { return m_jumpRevision; }
    bool widgetVisible() const override { return m_visible; }
    double cinemaFontScale() const override { return m_fontScale; }
    // Recorded, not sent.
    void perform(SystemMediaTransport::Command command, std::optional<double> position) override;

    void setPosition(double position);
    void setPlaying(bool playing);
    void setStyle(LyricsAnimation style);
    void setOppositeAligned(QSet<QUuid> ids);
    void setBackground(QSet<QUuid> ids);
    void setResizing(bool resizing);
    void setWordGroups(QHash<QUuid, QList<LyricMotion::WordGroup>> groups);
    // The lyrics with the word groups the model would store for them.
    void setLyrics(LyricsTimeline lyrics);
    void setBackgroundParents(QHash<QUuid, QUuid> parents);
    // A report of a song of `duration` seconds; its position is the sample
    // the lyric column's timing is keyed by.
    void setSnapshot(std::optional<MusicSnapshot> snapshot);
    void setPresentation(PlaybackPresentation presentation);
    void setCredits(QList<SpicyCredit> credits);
    void setWidgetVisible(bool visible);
    void setFontScale(double scale);
    // A seek or drift: the position moves and the jump revision grows.
    void jumpTo(double position);

    using Performed = std::pair<SystemMediaTransport::Command, std::optional<double>>;
    const QList<Performed>& performed() const { return m_performed; }

private:
    std::function<double()> m_now;
    double m_position = 0;
    double m_sample = 0;
    bool m_playing = false;
    LyricsAnimation m_style = LyricsAnimation::word;
    QSet<QUuid> m_opposite;
    QSet<QUuid> m_background;
    bool m_resizing = false;
    QHash<QUuid, QList<LyricMotion::WordGroup>> m_groups;
    LyricsTimeline m_lyrics;
    QHash<QUuid, QUuid> m_parents;
    std::optional<MusicSnapshot> m_snapshot;
    PlaybackPresentation m_presentation = PlaybackPresentation::ready();
    QList<SpicyCredit> m_credits;
    int m_jumpRevision = 0;
    bool m_visible = true;
    double m_fontScale = 1;
    QList<Performed> m_performed;
};

} // namespace vt::test
