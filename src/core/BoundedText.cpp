#include "BoundedText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace vt {

QString boundedText(const QString& text, qsizetype limit)
{
    if (text.size() <= limit) {
        return text;
    }
    // Whether `limit` is a boundary depends only on what comes before it and
    // the one character at it (two units at most), so the finder never sees
    // the rest.
    const qsizetype seen = std::min(text.size(), limit + 2);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.constData(), seen);
    graphemes.setPosition(limit);
    if (!graphemes.isAtBoundary()) {
        graphemes.toPreviousBoundary();
    }
    // In text with a complex script (Devanagari, Thai) Qt 6.4's finder also
    // reports a boundary between the halves of a surrogate pair.
    while (graphemes.position() > 0 && text.at(graphemes.position()).isLowSurrogate()
           && text.at(graphemes.position() - 1).isHighSurrogate()) {
        graphemes.toPreviousBoundary();
    }
    return text.left(std::max<qsizetype>(graphemes.position(), 0));
}

} // namespace vt
