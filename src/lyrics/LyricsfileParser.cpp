/*
 * Turns a Lyricsfile document into a word-timed timeline in two passes. Builder first reads the
 * text line by line, telling entries apart by indentation and key, and gathers pending lines with
 * their words. parse() then drops entries that lack times, works out where each word ends and
 * converts milliseconds to seconds. This is no general YAML reader: a line that fits none of the
 * expected shapes is ignored.
 */
#include "LyricsfileParser.h"

#include "LrcParser.h"

#include <QList>

#include <algorithm>
#include <limits>

namespace vt::LyricsfileParser {

namespace {

struct PendingWord {
    QString text;
    std::optional<qint64> startMS;
};

// Times stay optional until the whole entry is read, because they follow the text on lines of
// their own and may be missing or malformed.
struct PendingLine {
    QString text;
    std::optional<qint64> startMS;
    std::optional<qint64> endMS;
    QList<PendingWord> words;
};

// A decimal integer with an optional sign; anything else (a fraction, an
// empty value, an overflow) is absent.
std::optional<qint64> integer(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        const int digit = c - u'0';
        // Tests before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a 7 still fits and gives the largest qint64, while an 8 is refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::optional<int> hexQuad(QStringView text, qsizetype at)
{
    if (at + 4 > text.size()) {
        return std::nullopt;
    }
    bool ok = false;
    const int value = text.mid(at, 4).toInt(&ok, 16);
    // toInt() alone is too lenient: in base 16 it also accepts a sign or a "0x" prefix, so "0x1F"
    // would pass as four digits.
    const bool allHex = std::all_of(text.begin() + at, text.begin() + at + 4, [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
    return ok && allHex ? std::optional(value) : std::nullopt;
}

// One JSON string literal, quotes included, read strictly: only the escapes
// JSON defines, no raw control characters, surrogates only in pairs.
std::optional<QString> jsonString(QStringView literal)
{
    QString out;
    out.reserve(literal.size());
    // Index of the closing quote. The caller has checked that both quotes are there and are two
    // separate characters.
    const qsizetype last = literal.size() - 1;
    for (qsizetype i = 1; i < last; ++i) {
        const QChar c = literal[i];
        if (c == QLatin1Char('"') || c.unicode() < 0x20) {
            return std::nullopt;
        }
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash right before the last quote escapes that quote, which leaves the literal
        // without an end.
        if (++i >= last) {
            return std::nullopt;
        }
        switch (literal[i].unicode()) {
        case u'"':
            out += QLatin1Char('"');
            break;
        case u'\\':
            out += QLatin1Char('\\');
            break;
        case u'/':
            out += QLatin1Char('/');
            break;
        case u'b':
            out += QLatin1Char('\b');
            break;
        case u'f':
            out += QLatin1Char('\f');
            break;
        case u'n':
            out += QLatin1Char('\n');
            break;
        case u'r':
            out += QLatin1Char('\r');
            break;
        case u't':
            out += QLatin1Char('\t');
            break;
        case u'u': {
            // The view stops before the closing quote, so the four digits cannot run into it.
            // Afterwards `i` moves to the last digit, and the loop's own step goes past it.
            const std::optional<int> unit = hexQuad(literal.first(last), i + 1);
            if (!unit) {
                return std::nullopt;
            }
            i += 4;
            const QChar first{char16_t(*unit)};
            if (first.isLowSurrogate()) {
                return std::nullopt;
            }
            if (first.isHighSurrogate()) {
                if (i + 2 >= last || literal[i + 1] != QLatin1Char('\\') || literal[i + 2] != QLatin1Char('u')) {
                    return std::nullopt;
                }
                const std::optional<int> low = hexQuad(literal.first(last), i + 3);
                if (!low || !QChar{char16_t(*low)}.isLowSurrogate()) {
                    return std::nullopt;
                }
                out += first;
                out += QChar{char16_t(*low)};
                i += 6;
            } else {
                out += first;
            }
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

qsizetype leadingSpaces(QStringView piece)
{
    qsizetype count = 0;
    while (count < piece.size() && piece[count] == QLatin1Char(' ')) {
        ++count;
    }
    return count;
}

class Builder {
public:
    void apply(QStringView piece)
    {
        static const QString textKey = QStringLiteral("- text:");
        static const QString startKey = QStringLiteral("start_ms:");
        static const QString endKey = QStringLiteral("end_ms:");

        // Only U+0020 counts as indentation, although trimming also removes tabs, so a line that
        // begins with a tab has indent 0.
        const qsizetype indent = leadingSpaces(piece);
        const QStringView line = LyricsText::trimSpaces(piece);
        if (indent == 2 && line.startsWith(textKey)) {
            finishLine();
            m_line = PendingLine{scalar(textKey, line), std::nullopt, std::nullopt, {}};
        } else if (indent == 6 && line.startsWith(textKey)) {
            // A word is stored only when the next word or the end of its line entry arrives,
            // because its start time comes after its text.
            if (m_word && m_line) {
                m_line->words.append(*m_word);
            }
            // Below eight spaces a start time belongs to the line, from eight on to the word read
            // last.
            m_word = PendingWord{scalar(textKey, line), std::nullopt};
        } else if (indent < 8 && line.startsWith(startKey)) {
            if (m_line) {
                m_line->startMS = integer(scalar(startKey, line));
            }
        } else if (indent >= 8 && line.startsWith(startKey)) {
            if (m_word) {
                m_word->startMS = integer(scalar(startKey, line));
            }
        } else if (indent == 4 && line.startsWith(endKey)) {
            if (m_line) {
                m_line->endMS = integer(scalar(endKey, line));
            }
        }
    }

    // Stores the last open word, then the line itself unless its text is empty. It runs before
    // each new line entry and must run once more after the input ends, or the final line would be
    // lost.
    void finishLine()
    {
        if (m_word && m_line) {
            m_line->words.append(*m_word);
        }
        m_word.reset();
        if (m_line && !m_line->text.isEmpty()) {
            m_finished.append(std::move(*m_line));
        }
        m_line.reset();
    }

    const QList<PendingLine>& finished() const { return m_finished; }

private:
    std::optional<PendingLine> m_line;
    std::optional<PendingWord> m_word;
    QList<PendingLine> m_finished;
};

} // namespace

QString scalar(QStringView key, QStringView trimmedLine)
{
    const QStringView value = LyricsText::trimSpaces(trimmedLine.mid(key.size()));
    // The size check keeps a lone quote character from counting as both the opening and the
    // closing one.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
        if (std::optional<QString> decoded = jsonString(value)) {
            return *decoded;
        }
    }
    return value.toString();
}

std::optional<LyricsTimeline> parse(QStringView text)
{
    Builder builder;
    for (QStringView piece : LyricsText::lines(text)) {
        builder.apply(piece);
    }
    builder.finishLine();

    LyricsTimeline timeline;
    timeline.kind = LyricSyncKind::word;
    timeline.provider = QStringLiteral("LRCLIB");
    for (const PendingLine& pending : builder.finished()) {
        if (!pending.startMS || !pending.endMS) {
            continue;
        }
        LyricLine line;
        line.text = pending.text;
        line.start = double(*pending.startMS) / 1000.0;
        line.end = double(*pending.endMS) / 1000.0;
        for (qsizetype i = 0; i < pending.words.size(); ++i) {
            const PendingWord& word = pending.words[i];
            if (!word.startMS) {
                continue;
            }
            // With words starting at 1000 and 1800 in a line ending at 5000, the first lasts from
            // 1.0 to 1.8 and the second from 1.8 to 5.0. If the next word has no start time, the
            // line's end is used instead.
            qint64 endMS = *pending.endMS;
            if (i + 1 < pending.words.size() && pending.words[i + 1].startMS) {
                endMS = *pending.words[i + 1].startMS;
            }
            // Times out of order must not give a negative length: a word at 2000 followed by one
            // at 1500 ends at 2000.
            endMS = std::max(endMS, *word.startMS);
            LyricWord lyricWord;
            lyricWord.text = word.text;
            lyricWord.start = double(*word.startMS) / 1000.0;
            lyricWord.end = double(endMS) / 1000.0;
            line.words.append(std::move(lyricWord));
        }
        timeline.lines.append(std::move(line));
    }
    if (timeline.lines.isEmpty()) {
        return std::nullopt;
    }
    return timeline;
}

} // namespace vt::LyricsfileParser
