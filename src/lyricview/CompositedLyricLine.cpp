/*
 * Collects from the host what one word-timed line is drawn from, and hands it to the view that
 * draws it. read() leaves the groups empty, so the caller fills them in before apply().
 */
#include "CompositedLyricLine.h"

#include "CompositedLyricView.h"
#include "LyricViewHost.h"

namespace vt {

CompositedLyricLine CompositedLyricLine::read(const LyricViewHost& host, const LyricLine& line, qreal fontSize,
                                              bool active)
{
    CompositedLyricLine out;
    out.line = line;
    out.fontSize = fontSize;
    out.active = active;
    const double position = host.interpolatedPosition();
    // An inactive line stands still at its settled position, so it is not
    // touched while others play.
    out.playing = active && host.isPlaying();
    out.position = active ? position : LyricMotion::settledPosition(line, position);
    out.style = host.effectiveLyricsAnimation();
    out.rightAligned = host.oppositeAlignedLyricLineIDs().contains(line.id);
    out.isBackground = host.backgroundLyricLineIDs().contains(line.id);
    out.resizing = host.isResizingPlayer();
    return out;
}

CompositedLyricView::Change CompositedLyricLine::apply(CompositedLyricView& view, qreal scale, bool reduceMotion,
                                                       double now) const
{
    // Configuration comes first: synchronize() settles the line and sets its clock by the
    // activity, style and groups stored here, and in the other order it would work with those of
    // the previous call.
    const CompositedLyricView::Change change = view.configure(line, groups, fontSize, scale, active, reduceMotion,
                                                              style, rightAligned, isBackground, resizing);
    view.synchronize(position, playing, now);
    return change;
}

} // namespace vt
