/*
 * Holds one painter per word line, keyed by line id, plus a single dots painter, and works out
 * which rows need frames of their own. In a frame, onTheirOwnClock() picks the moving rows and
 * places them in the view, and area() or takeChanged() turns them into the space to repaint.
 * Painters are made on demand by wordLine() and stay until trim() or clearWordLines() drops them.
 */
#include "LyricLiveRows.h"

#include "LyricViewHost.h"

namespace vt {

namespace {

using Row = LyricsDocument::Row;

} // namespace

LyricLiveRows::LyricLiveRows(LyricViewHost& host) : m_host(host)
{
}

LyricLiveRows::~LyricLiveRows() = default;

// The reference points into a heap object, so it outlives a rehash of m_wordLines, but not the
// dropping of its entry by trim() or clearWordLines().
PlaybackSyncedLine& LyricLiveRows::wordLine(const LyricLine& line, qreal fontSize, bool sung, const Look& look)
{
    // The lookup inserts an empty pointer for an unknown line, which the next step fills. The
    // hidden state is passed on only at that point; later changes have to come through
    // setHidden().
    auto& entry = m_wordLines[line.id];
    if (!entry) {
        entry = std::make_shared<PlaybackSyncedLine>(m_host);
        entry->setHidden(look.hidden, look.now);
    }
    entry->update(line, fontSize, sung, look.scale, look.reduceMotion, look.now);
    return *entry;
}

const PlaybackSyncedLine* LyricLiveRows::findWordLine(const QUuid& line) const
{
    const auto found = m_wordLines.constFind(line);
    return found == m_wordLines.constEnd() ? nullptr : found->get();
}

void LyricLiveRows::setHidden(bool hidden, double now)
{
    for (const auto& line : std::as_const(m_wordLines)) {
        line->setHidden(hidden, now);
    }
}

void LyricLiveRows::trim(qsizetype bound, const std::function<bool(const QUuid& line)>& keep)
{
    // The bound decides whether to drop, not how many. With a bound of 8 and 10 painters of which
    // `keep` wants 3, 3 remain; with 8 painters nothing is dropped, wanted or not.
    if (m_wordLines.size() > bound) {
        for (auto it = m_wordLines.begin(); it != m_wordLines.end();) {
            it = keep(it.key()) ? std::next(it) : m_wordLines.erase(it);
        }
    }
}

LyricsIntroDots::Inputs LyricLiveRows::dots(const Row& row, qreal fontSize, bool sung) const
{
    // The intro runs while it is shown; a break while it is the sung line.
    LyricsIntroDots::Inputs inputs;
    inputs.fontSize = fontSize;
    inputs.active = row.kind == Row::Kind::intro || sung;
    inputs.playing = m_host.isPlaying() && m_host.widgetVisible();
    inputs.start = row.gapStart;
    inputs.end = row.gapEnd;
    return inputs;
}

void LyricLiveRows::paintDots(QPainter& painter, const Row& row, const QRectF& frame, qreal fontSize, bool sung,
                              bool reduceMotion)
{
    const QSizeF size = LyricsIntroDots::size(fontSize);
    // Rows of the opposite side end at the frame's right edge: dots 40 wide in a frame from 0 to
    // 300 start at 260.
    const qreal x = row.opposite ? frame.right() - size.width() : frame.left();
    m_dots.paint(painter, QRectF(QPointF(x, frame.top()), size), dots(row, fontSize, sung),
                 m_host.interpolatedPosition(), reduceMotion);
}

// The result points into `document.rows`, so it must be used before those rows change. The sung
// rows come in no fixed order, as they are read from a set.
LyricLiveRows::Placed LyricLiveRows::onTheirOwnClock(const LyricsDocument& document, const QSet<int>& singing,
                                                     qreal offset, bool reduceMotion) const
{
    Placed rows;
    const auto consider = [&](const Row& row) {
        if (row.kind == Row::Kind::words && singing.contains(row.index)) {
            // A sung line without a painter is left out, since this const lookup makes none.
            const auto found = m_wordLines.constFind(row.line.id);
            if (found != m_wordLines.constEnd() && (*found)->needsFrames()) {
                rows.emplace_back(&row, row.frame.translated(0, -offset));
            }
        } else if ((row.kind == Row::Kind::intro || row.kind == Row::Kind::dots)
                   && LyricsIntroDots::needsFrames(dots(row, document.metrics.fontSize, singing.contains(row.index)),
                                                   reduceMotion)) {
            rows.emplace_back(&row, row.frame.translated(0, -offset));
        }
    };
    // Only the intro and the sung rows move by their own clock.
    if (const auto intro = document.positions.constFind(LyricsDocument::introID);
        intro != document.positions.constEnd()) {
        consider(document.rows[*intro]);
    }
    for (const int index : singing) {
        // An index without a row gives null and is skipped.
        if (const Row* row = document.lineRow(index)) {
            consider(*row);
        }
    }
    return rows;
}

QRect LyricLiveRows::area(const Placed& rows, qreal fontSize)
{
    // The lift and glow of a sung line reach past its frame.
    const qreal reach = 0.5 * fontSize;
    // At font size 30 the reach is 15, so a 300 by 40 frame at (10, 100) becomes 330 by 70 at (-5,
    // 85). Without rows the result is empty.
    QRectF moving;
    for (const auto& [row, frame] : rows) {
        moving |= frame.adjusted(-reach, -reach, reach, reach);
    }
    return moving.toAlignedRect();
}

// Not const, because wordLine() updates the painters and makes any that is lacking. Areas are
// added to `words`, which is not cleared first, so the caller has to pass an empty region to get
// this call's part alone.
QRegion LyricLiveRows::takeChanged(const Placed& rows, const QSet<int>& singing, qreal fontSize, const Look& look,
                                   QRegion* words)
{
    const qreal reach = 0.5 * fontSize;
    QRegion moved;
    for (const auto& [row, frame] : rows) {
        if (row->kind == Row::Kind::words) {
            // A sung line repaints only the words that moved, brought up to
            // the host first as its paint will be: most of a line stands
            // still at any one time.
            (words ? *words : moved) |=
                wordLine(row->line, row->fontSize, singing.contains(row->index), look).takeChangedArea(frame, look.now);
        } else {
            moved |= QRegion(frame.adjusted(-reach, -reach, reach, reach).toAlignedRect());
        }
    }
    return moved;
}

} // namespace vt
