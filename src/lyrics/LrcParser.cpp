/*
 * Turns LRC text into lines with a start and an end. parse() peels the time tags off each text
 * line and notes one entry for each tag, then sorts the entries and takes each end from the next
 * start. Until the lines are built, the entries are only views, so the text must stay alive during
 * the call.
 */
#include "LrcParser.h"

#include "core/HorizontalSpace.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vt {

namespace LRCParser {

namespace {

// Up to `most` ASCII digits from `at`; at least `least`. Answers the count.
qsizetype digits(QStringView text, qsizetype at, qsizetype least, qsizetype most, int& value)
{
    qsizetype count = 0;
    value = 0;
    while (count < most && at + count < text.size()) {
        const char16_t c = text[at + count].unicode();
        if (c < u'0' || c > u'9') {
            break;
        }
        value = value * 10 + (c - u'0');
        ++count;
    }
    // -1 stands for too few digits, and callers test for a negative count. The callers' limit of
    // three digits keeps the value far from overflow.
    return count >= least ? count : -1;
}

struct Tag {
    double time;
    QStringView rest;
};

// The leading time tag "[m:ss]" or "[m:ss.f]": 1 to 3 minute digits, exactly
// 2 second digits, 1 to 3 fraction digits. A hand-written match of that
// pattern, as cheap as a text scan.
std::optional<Tag> leadingTag(QStringView piece)
{
    if (piece.isEmpty() || piece[0] != QLatin1Char('[')) {
        return std::nullopt;
    }
    qsizetype at = 1;
    int minutes = 0;
    // In "[1234:00]" this stops after three digits, and the missing colon then rejects the tag.
    qsizetype n = digits(piece, at, 1, 3, minutes);
    if (n < 0) {
        return std::nullopt;
    }
    at += n;
    if (at >= piece.size() || piece[at] != QLatin1Char(':')) {
        return std::nullopt;
    }
    ++at;
    int seconds = 0;
    n = digits(piece, at, 2, 2, seconds);
    if (n < 0) {
        return std::nullopt;
    }
    at += n;
    double time = minutes * 60.0 + seconds;
    if (at < piece.size() && piece[at] == QLatin1Char('.')) {
        int fraction = 0;
        n = digits(piece, at + 1, 1, 3, fraction);
        if (n < 0) {
            return std::nullopt;
        }
        at += 1 + n;
        // The divisor follows the number of digits: ".5" and ".50" are both half a second, ".05"
        // is a twentieth. "[1:02.5]" gives 62.5.
        time += fraction / std::pow(10.0, double(n));
    }
    if (at >= piece.size() || piece[at] != QLatin1Char(']')) {
        return std::nullopt;
    }
    return Tag{time, piece.mid(at + 1)};
}

} // namespace

LyricsTimeline parse(QStringView text, double duration)
{
    LyricsTimeline timeline;
    timeline.kind = LyricSyncKind::line;
    timeline.provider = QStringLiteral("LRCLIB");

    struct Entry {
        double time;
        QStringView text;
    };
    QList<Entry> entries;
    QVarLengthArray<double, 4> times;
    for (QStringView piece : LyricsText::lines(text)) {
        // A line sung more than once may carry one tag for each time.
        times.clear();
        QStringView rest = piece;
        // "[0:10][0:40]La" gives the times 10 and 40 and leaves "La".
        while (const std::optional<Tag> tag = leadingTag(rest)) {
            times.append(tag->time);
            rest = tag->rest;
        }
        // Metadata ends up here, since its tag does not begin with digits and a colon.
        if (times.isEmpty()) {
            continue;
        }
        const QStringView body = HorizontalSpace::trimmed(rest);
        // A time without words makes no entry, so the line before it lasts until the next one with
        // words.
        if (body.isEmpty()) {
            continue;
        }
        for (double time : times) {
            entries.append({time, body});
        }
    }
    const auto earlier = [](const Entry& a, const Entry& b) { return a.time < b.time; };
    // Text already in order skips the sort. The sort must be stable to keep lines with equal
    // starts in the order of the text.
    if (!std::is_sorted(entries.begin(), entries.end(), earlier)) {
        std::stable_sort(entries.begin(), entries.end(), earlier);
    }

    timeline.lines.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        LyricLine line;
        line.text = entries[i].text.toString();
        line.start = entries[i].time;
        // With starts 10 and 14 and a duration of 200, the lines end at 14 and 200; with a
        // duration of 0 the last ends at 18. A NaN duration loses the comparison and also gives
        // 18.
        line.end = i + 1 < entries.size() ? entries[i + 1].time : std::max(entries[i].time + 4, duration);
        timeline.lines.append(std::move(line));
    }
    return timeline;
}

} // namespace LRCParser

} // namespace vt
