#pragma once

#include "core/LyricsTimeline.h"

#include <QList>

namespace vt {

// How long the lyric column's line timing may sleep: until the next line
// start or end, but never less than 16 ms nor more than 250 ms, and 33 ms
// once no line start lies ahead.
namespace LyricBoundarySchedule {

double delay(const QList<LyricLine>& lines, double position);
// The same, given the next line start or end after `position` while a line
// start lies ahead (infinity otherwise).
double delayUntil(double next, double position);

// The sleep as the timer takes it: whole milliseconds, rounded up, so the
// timer never wakes before the boundary it waits for.
int wholeMilliseconds(double seconds);

} // namespace LyricBoundarySchedule

} // namespace vt
