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
    return text.left(std::max<qsizetype>(graphemes.position(), 0));
}

} // namespace vt
