#pragma once

#include "core/ChangeCoalescer.h"
#include "core/LyricsAnimation.h"
#include "core/LyricsTimeline.h"
#include "core/MusicSnapshot.h"
#include "core/PlaybackPresentation.h"
#include "lyrics/SpicyLyricsResult.h"
#include "model/LyricMotion.h"
#include "playback/SystemMediaTransport.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>

namespace vt {

// The members of the player model that the lyric views read. However many of
// them change one after another, changed() comes once, on the next turn of
// the event loop.
class LyricViewHost : public QObject {
    Q_OBJECT
public:
    explicit LyricViewHost(QObject* parent = nullptr);

    // The song position predicted for this instant.
    virtual double interpolatedPosition() const = 0;
    virtual bool isPlaying() const = 0;
    virtual LyricsAnimation effectiveLyricsAnimation() const = 0;
    virtual const QSet<QUuid>& oppositeAlignedLyricLineIDs() const = 0;
    virtual const QSet<QUuid>& backgroundLyricLineIDs() const = 0;
    // True while the player window is being resized live.
    virtual bool isResizingPlayer() const = 0;
    virtual const QHash<QUuid, QList<LyricMotion::WordGroup>>& wordGroupsByLine() const = 0;

    // What the lyric column reads besides.
    virtual const LyricsTimeline& lyrics() const = 0;
    // A background-vocal line's id to its lead line's id.
    virtual const QHash<QUuid, QUuid>& backgroundLyricParents() const = 0;
    virtual const std::optional<MusicSnapshot>& snapshot() const = 0;
    virtual const PlaybackPresentation& presentation() const = 0;
    virtual const QList<SpicyCredit>& spicyCredits() const = 0;
    // Grows whenever the playback clock jumps (a seek, a drift).
    virtual int playbackJumpRevision() const = 0;
    // The player window can be seen.
    virtual bool widgetVisible() const = 0;
    // The user's lyric size factor.
    virtual double cinemaFontScale() const = 0;
    // Hands a transport command to the player.
    virtual void perform(SystemMediaTransport::Command command, std::optional<double> position) = 0;

    // The stored word groups of a line, or its groups made now.
    QList<LyricMotion::WordGroup> wordGroups(const LyricLine& line) const;

signals:
    void changed();

protected:
    // Implementations call this for every member that changed.
    void notifyChanged() { m_coalescer.schedule(); }

private:
    ChangeCoalescer m_coalescer;
};

} // namespace vt
