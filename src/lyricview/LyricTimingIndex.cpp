/*
 * Turns a timeline's line times into lookup tables and answers from them which lines hold a
 * playback position and when to look again. The constructor fills a binary tree of time spans, a
 * running latest start and a sorted list of times; the const queries then search these without
 * changing them. A query looks for a line whose span holds the position and otherwise falls back
 * on the last line reached. Timelines with a time that is not finite go to LyricMotion and
 * LyricBoundarySchedule instead.
 */
#include "LyricTimingIndex.h"

#include "LyricBoundarySchedule.h"

#include "model/LyricMotion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace vt {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

LyricTimingIndex::LyricTimingIndex() : LyricTimingIndex(LyricsTimeline{})
{
}

LyricTimingIndex::LyricTimingIndex(const LyricsTimeline& timeline)
    : m_timeline(timeline), m_firstStart(LyricMotion::firstLyricStart(timeline)),
      m_lastEnd(LyricMotion::lastLyricEnd(timeline))
{
    const QList<LyricLine>& lines = m_timeline.lines;
    const int count = int(lines.size());
    // Node 1 is the root, node n has the children 2n and 2n + 1, and line i sits at m_leaves + i.
    // Five lines give 8 leaves and 16 slots; spare leaves keep the reversed infinite span, which
    // no position fits and which min and max ignore.
    m_leaves = std::bit_ceil(size_t(std::max(count, 1)));
    m_tree.assign(2 * m_leaves, Span{infinity, -infinity});
    m_latestStartOrNone = -infinity;
    for (int i = 0; i < count; ++i) {
        const LyricLine& line = lines[i];
        for (const auto& time : {line.start, line.end}) {
            if (time) {
                m_finite = m_finite && std::isfinite(*time);
                m_boundaries.push_back(*time);
            }
        }
        if (line.start && line.end) {
            m_tree[m_leaves + size_t(i)] = Span{*line.start, *line.end};
        }
        if (line.start) {
            m_started.push_back(i);
            // A running maximum keeps this list sorted for currentLine's binary search even when
            // the starts are not: 4, 9, 7, 12 becomes 4, 9, 9, 12.
            m_latestStart.push_back(m_latestStart.empty() ? *line.start : std::max(m_latestStart.back(), *line.start));
        }
        m_latestStartOrNone = std::max(m_latestStartOrNone, line.start.value_or(-1));
    }
    // Runs downwards so that both children are filled in before their parent reads them.
    for (size_t node = m_leaves - 1; node >= 1; --node) {
        const Span& left = m_tree[2 * node];
        const Span& right = m_tree[2 * node + 1];
        m_tree[node] = Span{std::min(left.start, right.start), std::max(left.end, right.end)};
    }
    std::sort(m_boundaries.begin(), m_boundaries.end());
}

const LyricTimingIndex& LyricTimingIndex::of(const LyricsTimeline& timeline)
{
    // The kind is compared too, because the same lines give other answers as static text.
    if (!timeline.lines.isSharedWith(m_timeline.lines) || timeline.kind != m_timeline.kind) {
        *this = LyricTimingIndex(timeline);
    }
    return *this;
}

std::optional<int> LyricTimingIndex::firstHolding(double position, size_t node, int first, int last) const
{
    const Span& span = m_tree[node];
    // A subtree whose lines all start later or end sooner holds none.
    if (first >= m_timeline.lines.size() || span.start > position || span.end <= position) {
        return std::nullopt;
    }
    if (node >= m_leaves) {
        return first;
    }
    // A merged span can cover a gap: lines at 0 to 2 and 5 to 8 merge into 0 to 8, which admits 3
    // though neither holds it. A miss on the left therefore still needs the right half, and trying
    // the left first yields the lowest index.
    const int middle = first + (last - first) / 2;
    if (const auto found = firstHolding(position, 2 * node, first, middle)) {
        return found;
    }
    return firstHolding(position, 2 * node + 1, middle, last);
}

void LyricTimingIndex::allHolding(double position, size_t node, int first, int last, QSet<int>& out) const
{
    const Span& span = m_tree[node];
    if (first >= m_timeline.lines.size() || span.start > position || span.end <= position) {
        return;
    }
    if (node >= m_leaves) {
        out.insert(first);
        return;
    }
    const int middle = first + (last - first) / 2;
    allHolding(position, 2 * node, first, middle, out);
    allHolding(position, 2 * node + 1, middle, last, out);
}

int LyricTimingIndex::currentLine(double position) const
{
    if (m_timeline.kind == LyricSyncKind::staticText || m_timeline.lines.isEmpty()) {
        return 0;
    }
    // The walk ends at the first start later than the position: the first
    // line whose latest start so far is.
    const auto later = std::upper_bound(m_latestStart.cbegin(), m_latestStart.cend(), position);
    // Lines without a start are missing from m_latestStart, so m_started maps the place found back
    // to a line index.
    return later == m_latestStart.cbegin() ? 0 : m_started[size_t(later - m_latestStart.cbegin()) - 1];
}

int LyricTimingIndex::activeIndex(double position) const
{
    if (!m_finite || std::isnan(position)) {
        return LyricMotion::activeIndex(m_timeline, position);
    }
    if (m_firstStart && position < *m_firstStart) {
        // With a first start of 6, position 2 gives -1, the intro; with a first start of 3 it
        // gives 0.
        return *m_firstStart >= 5 ? -1 : 0;
    }
    if (const auto holding = firstHolding(position, 1, 0, int(m_leaves))) {
        return *holding;
    }
    return currentLine(position);
}

QSet<int> LyricTimingIndex::activeIndices(double position, double duration) const
{
    if (!m_finite) {
        return LyricMotion::activeIndices(m_timeline, position, duration);
    }
    if (!std::isfinite(position) || lyricsHaveEnded(position, duration)) {
        return {};
    }
    if (m_timeline.kind == LyricSyncKind::staticText) {
        return {currentLine(position)};
    }
    QSet<int> sung;
    allHolding(position, 1, 0, int(m_leaves), sung);
    // In a gap the set still gets one entry, which is -1 during a long intro.
    if (sung.isEmpty()) {
        sung.insert(activeIndex(position));
    }
    return sung;
}

bool LyricTimingIndex::lyricsHaveEnded(double position, double duration) const
{
    return LyricMotion::lyricsHaveEnded(m_timeline, m_lastEnd, position, duration);
}

double LyricTimingIndex::boundaryDelay(double position) const
{
    if (!m_finite || std::isnan(position)) {
        return LyricBoundarySchedule::delay(m_timeline.lines, position);
    }
    double next = infinity;
    // Once the latest start has passed, the remaining ends are not waited for. With lines at 1 to
    // 4 and 5 to 9, position 3 yields 4, but position 6 leaves `next` infinite.
    if (m_latestStartOrNone > position) {
        if (const auto after = std::upper_bound(m_boundaries.cbegin(), m_boundaries.cend(), position);
            after != m_boundaries.cend()) {
            next = *after;
        }
    }
    return LyricBoundarySchedule::delayUntil(next, position);
}

} // namespace vt
