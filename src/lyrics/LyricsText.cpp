/*
 * Splits lyrics text into lines without copying it.
 */
#include "LyricsText.h"

namespace vt::LyricsText {

namespace {

bool isNewline(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace

// The pieces are views into `text`, which must outlive them. Empty text gives one empty piece, and
// "a\n" gives "a" and an empty one.
QList<QStringView> lines(QStringView text)
{
    QList<QStringView> pieces;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isNewline(text[i].unicode())) {
            pieces.append(text.mid(begin, i - begin));
            begin = i + 1;
        }
    }
    pieces.append(text.mid(begin));
    return pieces;
}

} // namespace vt::LyricsText
