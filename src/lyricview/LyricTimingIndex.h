#pragma once

#include "core/LyricsTimeline.h"

#include <QSet>

#include <optional>
#include <vector>

namespace vt {

// The line timing the lyric column asks for on every pass, for one timeline,
// from tables built once: the same answers as LyricMotion's activeIndex,
// activeIndices and lyricsHaveEnded and LyricBoundarySchedule's delay, in
// time that grows with the logarithm of the song's length instead of its
// length.
class LyricTimingIndex {
public:
    LyricTimingIndex();
    // Keeps a shallow copy of the lines: while it is shared, no holder can
    // change them without detaching, so a timeline sharing it is this one.
    explicit LyricTimingIndex(const LyricsTimeline& timeline);

    // The tables for `timeline`: these, when they were built for its very
    // lines, else new ones.
    const LyricTimingIndex& of(const LyricsTimeline& timeline);

    int activeIndex(double position) const;
    QSet<int> activeIndices(double position, double duration) const;
    bool lyricsHaveEnded(double position, double duration) const;
    // How long the line timing may sleep from `position`.
    double boundaryDelay(double position) const;

private:
    // The first timed line holding `position` in the subtree at `node`
    // covering lines from `first` up to `last` (past the end), or every such
    // line into `out`.
    std::optional<int> firstHolding(double position, size_t node, int first, int last) const;
    void allHolding(double position, size_t node, int first, int last, QSet<int>& out) const;
    // LyricsTimeline::activeLineIndex.
    int currentLine(double position) const;

    LyricsTimeline m_timeline;
    // Times that are not all finite are searched line by line.
    bool m_finite = true;
    std::optional<double> m_firstStart;
    std::optional<double> m_lastEnd;
    // A tree over the lines of the earliest start and the latest end below
    // each node, for the lines with both; the leaves from `m_leaves` on.
    struct Span {
        double start;
        double end;
    };
    std::vector<Span> m_tree;
    size_t m_leaves = 0;
    // The lines with a start, in order, with the latest start up to each.
    std::vector<int> m_started;
    std::vector<double> m_latestStart;
    // Every line start and end, sorted, and the latest start or -1.
    std::vector<double> m_boundaries;
    double m_latestStartOrNone = -1;
};

} // namespace vt
