#pragma once

#include "core/ChangeCoalescer.h"
#include "core/LyricsAnimation.h"
#include "model/LyricMotion.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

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
