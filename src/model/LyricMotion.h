#pragma once

#include "core/LyricsTimeline.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

namespace vt {

// Pure timing of lyric rendering: which line is sung at a position, the
// intro and the end of the lyrics, interludes in long gaps, and the split of
// word-timed lines into visual words and held words into timed letters.
// Index -1 means the instrumental intro before the first line.
struct LyricMotion {
    struct Letter {
        QString id;
        QString text;
        double start = 0;
        double end = 0;

        friend bool operator==(const Letter&, const Letter&) = default;
    };

    // Letters by syllable identifier. A group holds a few syllables and a
    // song keeps one group per word of every line, so the entries sit in a
    // list: a hash allocates about two kilobytes for its first entry.
    class HeldLetters {
    public:
        void insert(const QUuid& syllable, QList<Letter> letters);
        // Null when the syllable has none.
        const QList<Letter>* find(const QUuid& syllable) const;
        QList<Letter> value(const QUuid& syllable) const;
        qsizetype size() const { return m_entries.size(); }
        bool isEmpty() const { return m_entries.isEmpty(); }

    private:
        QList<std::pair<QUuid, QList<Letter>>> m_entries;
    };

    struct WordGroup {
        explicit WordGroup(QList<LyricWord> syllables);

        QList<LyricWord> syllables;
        // Letters of every syllable whose text is plain ASCII.
        HeldLetters heldLetters;

        QUuid id() const { return syllables.isEmpty() ? QUuid() : syllables.first().id; }
    };

    static inline const QString interludeText = QStringLiteral("\u2022\u2022\u2022");

    static std::optional<double> firstLyricStart(const LyricsTimeline& timeline);
    static int activeIndex(const LyricsTimeline& timeline, double position);
    static QSet<int> activeIndices(const LyricsTimeline& timeline, double position, double duration);
    static bool lyricsHaveEnded(const LyricsTimeline& timeline, double position, double duration);
    // The same, given the timeline's lastLyricEnd.
    static bool lyricsHaveEnded(const LyricsTimeline& timeline, std::optional<double> lastEnd, double position,
                                double duration);
    // The latest end of a line or word after its line's start (after 0 for
    // a line without one); none when no end counts.
    static std::optional<double> lastLyricEnd(const LyricsTimeline& timeline);
    static LyricsTimeline withInterludes(const LyricsTimeline& timeline);
    static double settledPosition(const LyricLine& line, double position);
    static bool usesLetterAnimation(const WordGroup& group);
    static QList<WordGroup> groups(const LyricLine& line);
    static QList<Letter> letters(const LyricWord& word);
};

} // namespace vt
