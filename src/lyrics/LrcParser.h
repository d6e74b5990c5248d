#pragma once

#include "LyricsText.h"

#include "core/LyricsTimeline.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace vt {

namespace LRCParser {

// Line-timed LRC text. Only "[m:ss]", "[m:ss.f]" tags at the start of a line
// count, and a line with several of them in a row gives one line for each;
// metadata tags, blank and untimed lines are passed over. Lines are ordered by
// start, equal starts in the order of the text; each ends where the next
// begins, the last at the later of four seconds after its start and `duration`.
LyricsTimeline parse(QStringView text, double duration);

} // namespace LRCParser

} // namespace vt
