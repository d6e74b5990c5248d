#pragma once

#include "LyricsDocument.h"

#include <QFont>
#include <QHash>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace vt {

class LyricViewHost;

// Lays the lyric column's document out, measuring each row once for a
// width: a line change lays nothing out again unless an intro or a break
// comes or goes.
class LyricsLayout {
public:
    // The size of a word line measured through its live painter, where it
    // has one (a live resize scales it); none measures it here.
    using MeasureLive =
        std::function<std::optional<QSizeF>(const LyricLine& line, int index, qreal fontSize, qreal width)>;

    explicit LyricsLayout(LyricViewHost& host);

    // Lays the document out for `in` at the pixel ratio `scale` unless it
    // would give the same rows as last time.
    void update(LyricsDocument::Inputs in, qreal scale, bool resizing, const MeasureLive& live);
    // Forgets the rows' measures, as for another song.
    void forgetMeasures();

    const LyricsDocument& document() const { return m_document; }
    // Counts the documents that differ from the one before.
    int revision() const { return m_revision; }
    // How often the document has been laid out.
    int count() const { return m_count; }

private:
    // The heights measured for the rows, valid for one width.
    struct TextHeight {
        QString text;
        QFont font;
        friend bool operator==(const TextHeight&, const TextHeight&) = default;
        friend size_t qHash(const TextHeight& key, size_t seed = 0) { return qHashMulti(seed, key.text, key.font); }
    };
    struct WordsHeight {
        QUuid line;
        qreal fontSize = 0;
        bool background = false;
        friend bool operator==(const WordsHeight&, const WordsHeight&) = default;
        friend size_t qHash(const WordsHeight& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.line, key.fontSize, key.background);
        }
    };
    struct Measured {
        qreal width = 0;
        qreal scale = 0;
        bool resizing = false;
        friend bool operator==(const Measured&, const Measured&) = default;
    };

    LyricViewHost& m_host;
    LyricsDocument m_document;
    int m_revision = 0;
    int m_count = 0;
    std::optional<LyricsDocument::Inputs> m_laidOut;
    std::optional<Measured> m_measured;
    QHash<TextHeight, qreal> m_textHeights;
    QHash<WordsHeight, qreal> m_wordsHeights;
};

} // namespace vt
