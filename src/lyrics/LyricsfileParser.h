#pragma once

#include "core/LyricsTimeline.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace vt::LyricsfileParser {

// A word-timed Lyricsfile document: line entries at two spaces of
// indentation with "start_ms:" and "end_ms:" at four, word entries at six
// with "start_ms:" at eight. Lines without both times are dropped; each word
// ends where the next begins, the last at the line's end. Nothing when no
// line qualifies.
std::optional<LyricsTimeline> parse(QStringView text);

// The value after `key` in a trimmed line; a double-quoted value is read as a
// JSON string and stays as written when that fails.
QString scalar(QStringView key, QStringView trimmedLine);

} // namespace vt::LyricsfileParser
