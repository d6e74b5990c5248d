#pragma once

#include "core/LyricsTimeline.h"

#include <QStringList>

namespace vt::test {

// The texts of a timeline's lines, in order, for comparing at a glance.
inline QStringList lineTexts(const LyricsTimeline& timeline)
{
    QStringList out;
    for (const LyricLine& line : timeline.lines) {
        out.append(line.text);
    }
    return out;
}

} // namespace vt::test
