#pragma once

#include <QString>

namespace vt {

// Outside text longer than this (in UTF-16 units) is cut before it is
// measured, fitted or elided: no screen shows more of one line, and a
// player may send any length.
inline constexpr qsizetype boundedTextLength = 2048;

// `text` cut to at most `limit` UTF-16 units, at a grapheme boundary (never
// inside a surrogate pair or between a letter and its marks).
QString boundedText(const QString& text, qsizetype limit = boundedTextLength);

} // namespace vt
