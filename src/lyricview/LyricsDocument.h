#pragma once

#include "LyricVocalGroups.h"

#include "core/LyricsAnimation.h"
#include "core/LyricsTimeline.h"
#include "core/PlaybackPresentation.h"
#include "lyrics/SpicyLyricsResult.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <limits>
#include <optional>
#include <utility>

class QPainter;

namespace vt {

// The lyric column's sizes for a viewport.
struct LyricsMetrics {
    // The lyric font size F and the spacing S between groups.
    qreal fontSize = 0;
    qreal spacing = 0;
    // The height of the top and bottom edge fade.
    qreal fade = 0;

    friend bool operator==(const LyricsMetrics&, const LyricsMetrics&) = default;
};

// One line of the credits block below the lyrics.
struct CreditLine {
    QString text;
    // Only a link that may be opened: https with a host.
    std::optional<QUrl> link;

    friend bool operator==(const CreditLine&, const CreditLine&) = default;
};

// The lyric column's document: the rows from top to bottom with their frames
// in document coordinates (x from 0 to the viewport's width, y from the top
// of the document), and where to scroll for a row and an anchor. Pure: built
// from the model's values and a measure of word-timed lines.
struct LyricsDocument {
    // Scroll identifiers: a line's index in the displayed lines, the intro
    // row, or the credits block.
    static constexpr int introID = -1;
    static constexpr int creditsID = std::numeric_limits<int>::min();

    struct Row {
        enum class Kind { message, intro, text, words, dots, credit };
        Kind kind = Kind::text;
        // The line's index in the displayed lines; -1 for the intro; the
        // credit's place in the credits block.
        int index = 0;
        LyricLine line;
        // What the row shows or, for dots, what it says to assistive tools.
        QString text;
        QRectF frame;
        qreal fontSize = 0;
        bool background = false;
        bool opposite = false;
        // The gap the dots fill, in playback seconds.
        double gapStart = 0;
        double gapEnd = 0;
        std::optional<QUrl> link;

        bool isLine() const { return kind == Kind::text || kind == Kind::words || kind == Kind::dots; }

        // A row that is not a line holds a default line, new on every layout,
        // so only a line's own line is compared.
        friend bool operator==(const Row& a, const Row& b)
        {
            return a.kind == b.kind && a.index == b.index && (!a.isLine() || a.line == b.line) && a.text == b.text
                && a.frame == b.frame && a.fontSize == b.fontSize && a.background == b.background
                && a.opposite == b.opposite && a.gapStart == b.gapStart && a.gapEnd == b.gapEnd && a.link == b.link;
        }
    };

    struct Inputs {
        QSizeF viewport;
        double fontScale = 1;
        bool activeAtTop = false;
        // The model's own lyrics, and those shown (with instrumental breaks).
        LyricsTimeline lyrics;
        LyricsTimeline displayed;
        QList<LyricVocalGroups::Group> groups;
        // The displayed active index A.
        int active = -1;
        LyricsAnimation style = LyricsAnimation::line;
        QSet<QUuid> backgroundLines;
        QSet<QUuid> oppositeLines;
        PlaybackPresentation presentation;
        QList<SpicyCredit> credits;
        std::optional<QString> composer;
        // The size of the word-timed line at `index` at a font size for a width.
        std::function<QSizeF(const LyricLine& line, int index, qreal fontSize, qreal width)> measureWords;
        // The height of wrapped plain text; none measures it here.
        std::function<qreal(const QString& text, const QFont& font, qreal width)> measureText;

        // make() builds the same rows from both, given the same measures.
        static bool sameRows(const Inputs& a, const Inputs& b);
    };

    LyricsMetrics metrics;
    // From top to bottom, without overlaps.
    QList<Row> rows;
    // Where the row of each scroll identifier but the credits' is in `rows`.
    QHash<int, qsizetype> positions;
    // The credits block, its top inset included; empty without lyrics.
    QRectF creditsFrame;
    qreal height = 0;
    qreal viewportHeight = 0;

    friend bool operator==(const LyricsDocument&, const LyricsDocument&) = default;

    static LyricsDocument make(const Inputs& inputs);
    // The active index as far as the rows are concerned: only an active
    // intro or instrumental break has a row of its own; none otherwise.
    static std::optional<int> rowActive(int active, const LyricsTimeline& displayed);

    // Where the document's top lies when the row `id` sits at `anchor` of
    // the viewport (a unit point); none for a row the document lacks.
    std::optional<qreal> scrollOffset(int id, QPointF anchor) const;
    std::optional<QRectF> frame(int id) const;
    // The row under a document point.
    const Row* rowAt(QPointF point) const;
    // The rows from `first` up to `last` (past the end) that reach into the
    // band from `top` to `bottom` of the document.
    std::pair<qsizetype, qsizetype> rowsBetween(qreal top, qreal bottom) const;
    const Row* lineRow(int index) const;
    bool contains(int id) const { return frame(id).has_value(); }
    // The largest scroll offset.
    qreal maximumOffset() const;

    // F, S and the fade for a viewport and the user's font scale.
    static LyricsMetrics metricsFor(QSizeF viewport, double fontScale);
    // The unit point of the viewport the followed line is held at.
    static QPointF followAnchor(bool activeAtTop);
    // The inner stop of the edge fade, as a fraction of the height; none
    // for a column too short to paint.
    static std::optional<qreal> fadeStop(qreal fade, qreal height);
    // The opacity of a row that is neither sung nor hovered.
    static double opacity(int index, int active, LyricSyncKind kind, bool finished);
    // The blur radius of a row, in points.
    static double blurRadius(int index, int active, bool sung, bool hovered, bool reduceMotion);
    static QString emptyMessage(const PlaybackPresentation& presentation, const QString& provider);
    static QList<CreditLine> songCredits(const QList<SpicyCredit>& credits, const std::optional<QString>& composer,
                                         const QString& provider);
    // A credit's label with its leading role spelled out.
    static QString creditText(const QString& label);
    // Only https addresses with a host are opened.
    static bool isOpenableLink(const QUrl& url);
    static bool isInstrumentalBreak(const LyricLine& line);

    // The credits block's sizes for F.
    static qreal creditsFontSize(qreal fontSize) { return std::max(0.48 * fontSize, 13.0); }
    static qreal creditsSpacing(qreal fontSize) { return std::max(0.3 * fontSize, 10.0); }
    static qreal creditsInset(qreal fontSize) { return std::max(0.7 * fontSize, 24.0); }
    static qreal groupRowSpacing(qreal fontSize) { return std::max(0.12 * fontSize, 3.0); }
};

// Plain text wrapped to a width: the column's messages, credits and lines
// without word timing; only a row's first characters are laid out.
namespace LyricRowText {

// The system font of `size` pixels at `weight`.
QFont font(qreal size, QFont::Weight weight);
QSizeF size(const QString& text, const QFont& font, qreal width);
// Draws `text` wrapped into `rect`, white, leading or trailing aligned.
void paint(QPainter& painter, const QString& text, const QFont& font, const QRectF& rect, bool trailing,
           bool underline = false);

} // namespace LyricRowText

} // namespace vt
