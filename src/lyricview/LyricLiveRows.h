#pragma once

#include "LyricsDocument.h"
#include "LyricsIntroDots.h"
#include "PlaybackSyncedLine.h"

#include <QHash>
#include <QRect>
#include <QRegion>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace vt {

class LyricViewHost;

// The lyric column's rows that move by their own clock: the sung word lines,
// each drawn live by a painter of its own (kept while its line is sung or
// near the view), and the dots of the intro and of the breaks.
class LyricLiveRows {
public:
    // How the rows are drawn now.
    struct Look {
        double now = 0;
        qreal scale = 1;
        bool reduceMotion = false;
        // The window cannot be seen: a new painter starts frozen.
        bool hidden = false;
    };
    // Rows with their frames in the view.
    using Placed = std::vector<std::pair<const LyricsDocument::Row*, QRectF>>;

    explicit LyricLiveRows(LyricViewHost& host);
    ~LyricLiveRows();

    // The painter of `line`, brought up to the host's state; made when the
    // line has none.
    PlaybackSyncedLine& wordLine(const LyricLine& line, qreal fontSize, bool sung, const Look& look);
    const PlaybackSyncedLine* findWordLine(const QUuid& line) const;
    int wordLineCount() const { return int(m_wordLines.size()); }
    void setHidden(bool hidden, double now);
    // Beyond `bound` painters, drops those `keep` does not want.
    void trim(qsizetype bound, const std::function<bool(const QUuid& line)>& keep);
    void clearWordLines() { m_wordLines.clear(); }

    // What a dots row is drawn from now.
    LyricsIntroDots::Inputs dots(const LyricsDocument::Row& row, qreal fontSize, bool sung) const;
    // Paints a dots row at its place in `frame`.
    void paintDots(QPainter& painter, const LyricsDocument::Row& row, const QRectF& frame, qreal fontSize, bool sung,
                   bool reduceMotion);

    // The rows of `document` that move by their own clock now, with the
    // column scrolled to `offset`.
    Placed onTheirOwnClock(const LyricsDocument& document, const QSet<int>& singing, qreal offset,
                           bool reduceMotion) const;
    // Where those rows are, with the reach of a sung line's lift and glow.
    static QRect area(const Placed& rows, qreal fontSize);
    // What of them changed since the last frame: the words that moved in a
    // sung line (all of a line just shown or touched), the running dots.
    // With `words`, the sung lines' part is given there instead.
    QRegion takeChanged(const Placed& rows, const QSet<int>& singing, qreal fontSize, const Look& look,
                        QRegion* words = nullptr);

private:
    LyricViewHost& m_host;
    QHash<QUuid, std::shared_ptr<PlaybackSyncedLine>> m_wordLines;
    LyricsIntroDots m_dots;
};

} // namespace vt
