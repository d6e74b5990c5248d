#pragma once

#include "CompositedLyricLine.h"
#include "CompositedLyricView.h"

#include <optional>

class QPainter;

namespace vt {

struct RasterTarget;

class LyricViewHost;

// A word-timed line as the lyric column shows it. It reads the host's state
// for its line and touches its CompositedLyricView only when a compared
// input, the display scale or Reduce Motion changed, so a line that is not
// sung stands still while others play. It is no widget: the column paints it
// over its layer, and asks for frames while needsFrames() holds.
class PlaybackSyncedLine {
public:
    explicit PlaybackSyncedLine(const LyricViewHost& host);

    // Brings the line up to the host's state: `line` at `fontSize`, sung
    // when `isActive`, its position sampled at the frame clock's `now`. True
    // when the view was touched.
    bool update(const LyricLine& line, qreal fontSize, bool isActive, qreal scale, bool reduceMotion, double now);
    // A line in a hidden window freezes its clock where it stands.
    void setHidden(bool hidden, double now) { m_view.setHidden(hidden, now); }

    // Frames are needed to show the sweep.
    bool needsFrames() const { return m_view.needsFrames(); }
    QSizeF sizeThatFits(std::optional<qreal> width) const { return m_view.sizeThatFits(width); }
    // Paints the line into `rect` at the frame clock's time `now`.
    void paint(QPainter& painter, const QRectF& rect, double now, const RasterTarget* pixels = nullptr)
    {
        m_view.paint(painter, rect, now, pixels);
    }
    // What of the line in `rect` must be painted again to show the frame
    // clock's `now`: what moved since the last call, or all of `rect` on the
    // first call and after the view was touched.
    QRegion takeChangedArea(const QRectF& rect, double now);

    // The inputs last applied.
    const std::optional<CompositedLyricLine>& inputs() const { return m_applied; }
    const CompositedLyricView& view() const { return m_view; }

private:
    const LyricViewHost& m_host;
    CompositedLyricView m_view;
    std::optional<CompositedLyricLine> m_applied;
    bool m_reduceMotion = false;
    qreal m_scale = 1;
    // The clock time (and the rect) up to which changes were handed out.
    std::optional<double> m_handedOut;
    QRectF m_handedOutRect;
};

} // namespace vt
