/*
 * Appends each drag request to one list and counts the entries of a given kind.
 */
#include "RecordingWindowMover.h"

#include <algorithm>

namespace vt::test {

void RecordingWindowMover::beginDrag(QWidget* window, QPointF globalPress)
{
    calls.push_back({Kind::begin, window, globalPress});
}

void RecordingWindowMover::dragTo(QWidget* window, QPointF globalPos)
{
    calls.push_back({Kind::dragTo, window, globalPos});
}

void RecordingWindowMover::endDrag(QWidget* window)
{
    // An end carries no position, so its point is (0, 0).
    calls.push_back({Kind::end, window, {}});
}

int RecordingWindowMover::count(Kind kind) const
{
    return int(std::count_if(calls.begin(), calls.end(), [kind](const Call& call) { return call.kind == kind; }));
}

} // namespace vt::test
