#pragma once

#include "CompositedLyricView.h"

#include "core/LyricsAnimation.h"
#include "core/LyricsTimeline.h"
#include "model/LyricMotion.h"

#include <QList>

namespace vt {

class LyricViewHost;

// Everything a word-timed line is drawn from. Two inputs are equal when the
// fields that change what is drawn are: the line's identity, size, activity,
// playing flag, position, style, alignment, background flag and resize
// state. The text, the word groups, the scale and Reduce Motion are not
// compared, so a line whose compared fields stand still is not touched.
struct CompositedLyricLine {
    LyricLine line;
    QList<LyricMotion::WordGroup> groups;
    qreal fontSize = 0;
    bool active = false;
    bool playing = false;
    double position = 0;
    LyricsAnimation style = LyricsAnimation::word;
    bool rightAligned = false;
    bool isBackground = false;
    bool resizing = false;

    friend bool operator==(const CompositedLyricLine& a, const CompositedLyricLine& b)
    {
        return sameConfiguration(a, b) && a.playing == b.playing && a.position == b.position;
    }
    // Equal but for the playing flag and the position, which only move the
    // view's clock: the view keeps its configuration.
    friend bool sameConfiguration(const CompositedLyricLine& a, const CompositedLyricLine& b)
    {
        return a.line.id == b.line.id && a.fontSize == b.fontSize && a.active == b.active && a.style == b.style
            && a.rightAligned == b.rightAligned && a.isBackground == b.isBackground && a.resizing == b.resizing;
    }

    // The compared inputs of `line` for the host's state now; the groups are
    // left for the caller to look up when it applies them.
    static CompositedLyricLine read(const LyricViewHost& host, const LyricLine& line, qreal fontSize, bool active);

    // Configures the view and hands it the position sampled at `now`; says
    // what the configuration changed.
    CompositedLyricView::Change apply(CompositedLyricView& view, qreal scale, bool reduceMotion, double now) const;
};

} // namespace vt
