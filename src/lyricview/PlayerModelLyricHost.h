#pragma once

#include "LyricViewHost.h"

#include <QPointer>

namespace vt {

class Clock;
class PlayerModel;

// The lyric views' reading of the real model. `clock` is the model's own, so
// positions are predicted for the same instants the model samples in.
class PlayerModelLyricHost final : public LyricViewHost {
    Q_OBJECT
public:
    PlayerModelLyricHost(PlayerModel& model, Clock& clock, QObject* parent = nullptr);

    double interpolatedPosition() const override;
    bool isPlaying() const override;
    LyricsAnimation effectiveLyricsAnimation() const override;
    const QSet<QUuid>& oppositeAlignedLyricLineIDs() const override;
    const QSet<QUuid>& backgroundLyricLineIDs() const override;
    bool isResizingPlayer() const override;
    const QHash<QUuid, QList<LyricMotion::WordGroup>>& wordGroupsByLine() const override;
    const LyricsTimeline& lyrics() const override;
    const QHash<QUuid, QUuid>& backgroundLyricParents() const override;
    const std::optional<MusicSnapshot>& snapshot() const override;
    const PlaybackPresentation& presentation() const override;
    const QList<SpicyCredit>& spicyCredits() const override;
    int playbackJumpRevision() const override;
    bool widgetVisible() const override;
    double cinemaFontScale() const override;
    void perform(SystemMediaTransport::Command command, std::optional<double> position) override;

private:
    PlayerModel& m_model;
    Clock& m_clock;
};

} // namespace vt
