/*
 * Presents a PlayerModel to the lyric views through the LyricViewHost interface. Reads are
 * forwarded to the model on each call and nothing is cached here, so a view that reads after a
 * change notice gets the model's present state. Many different model signals are merged into that
 * one notice, which does not say what changed; views must compare for themselves. Commands travel
 * the other way, straight to the model. Model and clock are held by reference and must outlive
 * this object.
 */
#include "PlayerModelLyricHost.h"

#include "model/PlayerModel.h"

namespace vt {

// A member added to this class that reads further model state needs its signal in the list below,
// or views will not hear of its changes.
PlayerModelLyricHost::PlayerModelLyricHost(PlayerModel& model, Clock& clock, QObject* parent)
    : LyricViewHost(parent), m_model(model), m_clock(clock)
{
    // Every signal behind a member read here; positions move with the
    // snapshot, the sleep state and clock jumps.
    for (auto signal :
         {&PlayerModel::snapshotChanged, &PlayerModel::sleepingChanged, &PlayerModel::playbackJumpRevisionChanged,
          &PlayerModel::lyricsAnimationChanged, &PlayerModel::oppositeAlignedLyricLineIDsChanged,
          &PlayerModel::backgroundLyricLineIDsChanged, &PlayerModel::isResizingPlayerChanged,
          &PlayerModel::lyricsChanged, &PlayerModel::backgroundLyricParentsChanged, &PlayerModel::presentationChanged,
          &PlayerModel::spicyCreditsChanged, &PlayerModel::widgetVisibleChanged,
          &PlayerModel::cinemaFontScaleChanged}) {
        // The list deduces one pointer type for all entries, so each signal must have the same
        // signature. With this object as receiver, Qt drops the connections when it is destroyed.
        connect(&model, signal, this, &PlayerModelLyricHost::notifyChanged);
    }
}

double PlayerModelLyricHost::interpolatedPosition() const
{
    // The clock is read on each call, so two calls can give different positions; code that
    // compares several results should take the position once.
    return m_model.interpolatedPosition(m_clock.now());
}

bool PlayerModelLyricHost::isPlaying() const
{
    return m_model.isPlaying();
}

LyricsAnimation PlayerModelLyricHost::effectiveLyricsAnimation() const
{
    return m_model.effectiveLyricsAnimation();
}

const QSet<QUuid>& PlayerModelLyricHost::oppositeAlignedLyricLineIDs() const
{
    return m_model.oppositeAlignedLyricLineIDs();
}

const QSet<QUuid>& PlayerModelLyricHost::backgroundLyricLineIDs() const
{
    return m_model.backgroundLyricLineIDs();
}

bool PlayerModelLyricHost::isResizingPlayer() const
{
    return m_model.isResizingPlayer();
}

const QHash<QUuid, QList<LyricMotion::WordGroup>>& PlayerModelLyricHost::wordGroupsByLine() const
{
    return m_model.wordGroupsByLine();
}

const LyricsTimeline& PlayerModelLyricHost::lyrics() const
{
    return m_model.lyrics();
}

const QHash<QUuid, QUuid>& PlayerModelLyricHost::backgroundLyricParents() const
{
    return m_model.backgroundLyricParents();
}

const std::optional<MusicSnapshot>& PlayerModelLyricHost::snapshot() const
{
    return m_model.snapshot();
}

const PlaybackPresentation& PlayerModelLyricHost::presentation() const
{
    return m_model.presentation();
}

const QList<SpicyCredit>& PlayerModelLyricHost::spicyCredits() const
{
    return m_model.spicyCredits();
}

int PlayerModelLyricHost::playbackJumpRevision() const
{
    return m_model.playbackJumpRevision();
}

bool PlayerModelLyricHost::widgetVisible() const
{
    return m_model.widgetVisible();
}

double PlayerModelLyricHost::cinemaFontScale() const
{
    return m_model.cinemaFontScale();
}

void PlayerModelLyricHost::perform(SystemMediaTransport::Command command, std::optional<double> position)
{
    m_model.perform(command, position);
}

} // namespace vt
