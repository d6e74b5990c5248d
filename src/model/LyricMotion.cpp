/*
 * Works out from a lyrics timeline what is sung at a given song position, keeping no state between
 * calls. activeIndices asks lyricsHaveEnded first, then collects the lines being sung and falls
 * back on activeIndex, which in turn asks firstLyricStart about the intro. Separately, groups
 * splits a word-timed line into visual words, and each WordGroup cuts its ASCII syllables into
 * timed letters as it is built. Indices refer to the timeline passed in, and withInterludes shifts
 * them by adding lines, so an index must be used with the same timeline that produced it.
 */
#include "LyricMotion.h"

#include "core/HorizontalSpace.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

bool finite(double value)
{
    return std::isfinite(value);
}

bool isAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
}

// Needs `at` to be inside the text; only the character after it is checked against the end.
bool isCrlf(const QString& text, qsizetype at)
{
    return text[at] == QLatin1Char('\r') && at + 1 < text.size() && text[at + 1] == QLatin1Char('\n');
}

// In ASCII every character is a cluster of its own but CR LF.
qsizetype asciiClusterCount(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype at = 0; at < text.size(); at += isCrlf(text, at) ? 2 : 1) {
        ++count;
    }
    return count;
}

QStringList graphemes(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        // A boundary at the current start would append an empty cluster and raise the count by
        // which letters() divides the time.
        if (next > start) {
            out.append(text.mid(start, next - start));
        }
        start = next;
    }
    return out;
}

} // namespace

void LyricMotion::HeldLetters::insert(const QUuid& syllable, QList<Letter> letters)
{
    // Syllable identifiers are unique within a song, and a search from the
    // back finds the latest entry anyway: no search here, so that a word of
    // thousands of syllables still groups in linear time.
    m_entries.append({syllable, std::move(letters)});
}

// The pointer leads into the list of entries, so it must not be kept across an insert, which may
// move them.
const QList<LyricMotion::Letter>* LyricMotion::HeldLetters::find(const QUuid& syllable) const
{
    for (auto entry = m_entries.crbegin(); entry != m_entries.crend(); ++entry) {
        if (entry->first == syllable) {
            return &entry->second;
        }
    }
    return nullptr;
}

// Returns an empty list both for an unknown syllable and for one held with no letters; find()
// tells the two apart.
QList<LyricMotion::Letter> LyricMotion::HeldLetters::value(const QUuid& syllable) const
{
    const QList<Letter>* held = find(syllable);
    return held ? *held : QList<Letter>();
}

LyricMotion::WordGroup::WordGroup(QList<LyricWord> words) : syllables(std::move(words))
{
    // Reads the member, since the parameter has been moved from. A syllable with any non-ASCII
    // character gets no entry, so find() answers null for it.
    for (const LyricWord& syllable : std::as_const(syllables)) {
        if (isAscii(syllable.text)) {
            heldLetters.insert(syllable.id, LyricMotion::letters(syllable));
        }
    }
}

// Looks at the first line only, but at its words too, because a word may start before its line:
// with a line at 12.0 and a word at 11.8 the answer is 11.8. Negative and non-finite starts are
// passed over.
std::optional<double> LyricMotion::firstLyricStart(const LyricsTimeline& timeline)
{
    if (timeline.kind == LyricSyncKind::staticText || timeline.lines.isEmpty()) {
        return std::nullopt;
    }
    const LyricLine& first = timeline.lines.first();
    std::optional<double> earliest;
    auto consider = [&](double start) {
        if (finite(start) && start >= 0 && (!earliest || start < *earliest)) {
            earliest = start;
        }
    };
    if (first.start) {
        consider(*first.start);
    }
    for (const LyricWord& word : first.words) {
        consider(word.start);
    }
    return earliest;
}

int LyricMotion::activeIndex(const LyricsTimeline& timeline, double position)
{
    if (const auto start = firstLyricStart(timeline); start && position < *start) {
        // A long intro gets -1, a short one shows the first line early: at position 1, a first
        // start of 5 gives -1 and one of 3.2 gives 0.
        return *start >= 5 ? -1 : 0;
    }
    // Where lines overlap, the earliest in the list wins. A position inside no line, as in a gap,
    // is left to the timeline's own rule.
    for (int i = 0; i < timeline.lines.size(); ++i) {
        const LyricLine& line = timeline.lines[i];
        if (line.start && line.end && *line.start <= position && position < *line.end) {
            return i;
        }
    }
    return timeline.activeLineIndex(position);
}

std::optional<double> LyricMotion::lastLyricEnd(const LyricsTimeline& timeline)
{
    std::optional<double> last;
    for (const LyricLine& line : timeline.lines) {
        auto consider = [&](double end) {
            // An end at or before the line's start is dropped as unusable: in a line starting at
            // 10, a word ending at 9 does not count.
            const bool kept = finite(end) && (line.start ? end > *line.start : end > 0);
            if (kept && (!last || end > *last)) {
                last = end;
            }
        };
        if (line.end) {
            consider(*line.end);
        }
        for (const LyricWord& word : line.words) {
            consider(word.end);
        }
    }
    return last;
}

// Scans every line and word on each call; a caller that asks often can keep lastLyricEnd and use
// the other overload.
bool LyricMotion::lyricsHaveEnded(const LyricsTimeline& timeline, double position, double duration)
{
    return lyricsHaveEnded(timeline, lastLyricEnd(timeline), position, duration);
}

bool LyricMotion::lyricsHaveEnded(const LyricsTimeline& timeline, std::optional<double> last, double position,
                                  double duration)
{
    if (timeline.lines.isEmpty() || !finite(position)) {
        return false;
    }
    // From here on, 0 stands for an unknown duration.
    const double d = finite(duration) && duration > 0 ? duration : 0;
    double mark = 0;
    if (timeline.kind == LyricSyncKind::staticText || !last) {
        // Without a usable lyric end the song's own end decides, a quarter second early: 180 gives
        // 179.75. The floor of 0.001 keeps the mark positive for tiny durations, as a mark of 0
        // means that no end is known.
        mark = d > 0 ? std::max(d - 0.25, 0.001) : 0;
    } else if (d == 0) {
        mark = *last;
    } else if (d >= 0.25) {
        // Lyrics timed past the end of the song would otherwise never count as ended: a last end
        // of 200 in a song of 180 gives 179.75.
        mark = std::min(*last, d - 0.25);
    } else {
        return false;
    }
    return finite(mark) && mark > 0 && position >= mark;
}

// Returns every line sung at once, so overlapping lines are all active. The set is empty only for
// a non-finite position or after the end; during a long intro it holds -1, so callers must not use
// its members as list indices unchecked.
QSet<int> LyricMotion::activeIndices(const LyricsTimeline& timeline, double position, double duration)
{
    if (!finite(position) || lyricsHaveEnded(timeline, position, duration)) {
        return {};
    }
    if (timeline.kind == LyricSyncKind::staticText) {
        return {timeline.activeLineIndex(position)};
    }
    QSet<int> sung;
    for (int i = 0; i < timeline.lines.size(); ++i) {
        const LyricLine& line = timeline.lines[i];
        if (line.start && line.end && *line.start <= position && position < *line.end) {
            sung.insert(i);
        }
    }
    if (sung.isEmpty()) {
        sung.insert(activeIndex(timeline, position));
    }
    return sung;
}

LyricsTimeline LyricMotion::withInterludes(const LyricsTimeline& timeline)
{
    if (timeline.kind == LyricSyncKind::staticText) {
        return timeline;
    }
    LyricsTimeline result{timeline.kind, {}, timeline.provider};
    result.lines.reserve(timeline.lines.size());
    std::optional<double> lastEnd;
    for (const LyricLine& line : timeline.lines) {
        // Lines without a usable time range are copied through and leave lastEnd alone, so a gap
        // is measured across them.
        const bool timed =
            line.start && line.end && finite(*line.start) && finite(*line.end) && *line.start <= *line.end;
        if (timed) {
            if (lastEnd) {
                const double gap = *line.start - *lastEnd;
                // A gap of exactly 5 already counts. The silence before the first timed line gets
                // no interlude, since lastEnd is still unset there.
                if (finite(gap) && gap >= 5) {
                    LyricLine interlude;
                    interlude.text = interludeText;
                    interlude.start = *lastEnd;
                    interlude.end = *line.start;
                    result.lines.append(interlude);
                }
                // Keeps the furthest end, not the latest line's. After lines at 10–20 and 12–15, a
                // line at 24 leaves a gap of 4 and no interlude; measured from 15 it would be 9
                // and put one over the first line's singing.
                lastEnd = std::max(*lastEnd, *line.end);
            } else {
                lastEnd = *line.end;
            }
        }
        result.lines.append(line);
    }
    return result;
}

// Answers 0 until the line is over and then one fixed value, whatever the position: with an end of
// 42, 41.9 gives 0 while 42 and 60 both give 42. Word ends matter only when the line has no end.
double LyricMotion::settledPosition(const LyricLine& line, double position)
{
    if (!finite(position)) {
        return 0;
    }
    double settle = 0;
    if (line.end) {
        settle = *line.end;
    } else {
        for (const LyricWord& word : line.words) {
            settle = std::max(settle, word.end);
        }
    }
    return finite(settle) && settle > 0 && position >= settle ? settle : 0;
}

// Measures the whole word, not one syllable, and does not rely on syllables being in time order:
// two adjoining syllables of 0.6 and 0.5 span 1.1 and qualify together.
bool LyricMotion::usesLetterAnimation(const WordGroup& group)
{
    if (group.syllables.isEmpty()) {
        return false;
    }
    double first = group.syllables.first().start;
    double last = group.syllables.first().end;
    for (const LyricWord& syllable : group.syllables) {
        first = std::min(first, syllable.start);
        last = std::max(last, syllable.end);
    }
    return finite(first) && finite(last) && last - first >= 1.0;
}

QList<LyricMotion::Letter> LyricMotion::letters(const LyricWord& word)
{
    // Held letters are only ever drawn for ASCII syllables, built for every
    // syllable of every new song: those skip the boundary finder.
    const bool ascii = isAscii(word.text);
    const QStringList characters = ascii ? QStringList() : graphemes(word.text);
    const qsizetype count = ascii ? asciiClusterCount(word.text) : characters.size();
    const double span = word.end - word.start;
    // The letters finish a little before the word does, by a quarter of its span but at most 0.25.
    // A word from 10 to 12 with four letters has 1.75 usable, a step of 0.4375 and a last letter
    // ending at 11.75. A negative span gives 0, so all letters sit at the word's start.
    const double usable = span >= 0 ? span - std::min(0.25 * span, 0.25) : 0;
    const double step = usable / double(std::max<qsizetype>(count, 1));
    // Upper-cased as bytes: the Unicode case mapping of QString is the
    // slowest step of a new song's grouping.
    const QString prefix = QString::fromLatin1(word.id.toByteArray(QUuid::WithoutBraces).toUpper() + '-');
    QList<Letter> out;
    out.reserve(count);
    qsizetype at = 0;
    for (qsizetype i = 0; i < count; ++i) {
        QString text;
        if (ascii) {
            // Must advance exactly as asciiClusterCount does, or the count and the text consumed
            // would drift apart.
            const qsizetype length = isCrlf(word.text, at) ? 2 : 1;
            text = word.text.mid(at, length);
            at += length;
        } else {
            text = characters[i];
        }
        QString id;
        id.reserve(prefix.size() + 4);
        id.append(prefix);
        if (i < 10) {
            id.append(QLatin1Char(char('0' + i)));
        } else {
            id.append(QString::number(i));
        }
        out.append(
            Letter{std::move(id), std::move(text), word.start + double(i) * step, word.start + double(i + 1) * step});
    }
    return out;
}

QList<LyricMotion::WordGroup> LyricMotion::groups(const LyricLine& line)
{
    QList<WordGroup> out;
    if (line.words.isEmpty()) {
        return out;
    }
    QString joined;
    for (const LyricWord& word : line.words) {
        joined += word.text;
    }
    // Outer spacing is ignored, inner spacing must match: "some", "thing", "new" does not join
    // into "something new", so there would be no trailing spaces to group by.
    if (HorizontalSpace::trimmed(joined) != HorizontalSpace::trimmed(line.text)) {
        // The syllables do not carry the line's spacing: keep each on its own.
        for (const LyricWord& word : line.words) {
            out.append(WordGroup({word}));
        }
        return out;
    }
    QList<LyricWord> current;
    for (const LyricWord& word : line.words) {
        current.append(word);
        // A trailing space closes a word: "some", "thing ", "new" becomes the groups "some" +
        // "thing " and "new". The empty check protects back().
        if (!word.text.isEmpty() && word.text.back().isSpace()) {
            out.append(WordGroup(std::move(current)));
            current.clear();
        }
    }
    // The last word of a line often has no trailing space to close it.
    if (!current.isEmpty()) {
        out.append(WordGroup(std::move(current)));
    }
    return out;
}

} // namespace vt
