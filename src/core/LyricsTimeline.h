#pragma once

#include "EnumText.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace vt {

// One timed syllable or word. A syllable that ends a word usually carries the
// space before the next one.
struct LyricWord {
    QUuid id = QUuid::createUuid();
    QString text;
    double start = 0;
    double end = 0;

    friend bool operator==(const LyricWord&, const LyricWord&) = default;
};

// Identity is part of equality: two lines parsed from the same text are
// different lines, and views key their rows by the id.
struct LyricLine {
    QUuid id = QUuid::createUuid();
    QString text;
    std::optional<double> start;
    std::optional<double> end;
    QList<LyricWord> words;

    friend bool operator==(const LyricLine&, const LyricLine&) = default;
};

size_t qHash(const LyricWord& word, size_t seed = 0);
size_t qHash(const LyricLine& line, size_t seed = 0);

enum class LyricSyncKind { word, line, staticText };

template <>
struct EnumText<LyricSyncKind> {
    static constexpr std::array<std::pair<LyricSyncKind, const char*>, 3> cases{{
        {LyricSyncKind::word, "Word synced"},
        {LyricSyncKind::line, "Line synced"},
        {LyricSyncKind::staticText, "Untimed lyrics"},
    }};
};

struct LyricsTimeline {
    LyricSyncKind kind = LyricSyncKind::staticText;
    QList<LyricLine> lines;
    QString provider;

    static const LyricsTimeline& empty();

    // The line current at `time`: the last line of the leading run whose
    // starts are at or before it. Untimed lines are passed over; the first
    // later start ends the walk, so unsorted lines are not searched further.
    int activeLineIndex(double time) const;
};

} // namespace vt
