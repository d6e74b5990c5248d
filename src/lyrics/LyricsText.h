#pragma once

#include "core/HorizontalSpace.h"

#include <QList>
#include <QStringView>

namespace vt::LyricsText {

// Pieces between newline characters (LF, VT, FF, CR, NEL, U+2028, U+2029),
// empty pieces kept: a CR LF pair leaves an empty piece between them.
QList<QStringView> lines(QStringView text);

// Trimmed of space separators and tabs only; other characters stay.
inline QStringView trimSpaces(QStringView text)
{
    return HorizontalSpace::trimmed(text);
}

} // namespace vt::LyricsText
