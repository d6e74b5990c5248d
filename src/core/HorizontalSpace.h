#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace vt::HorizontalSpace {

// Tabs and every space separator; line breaks are not horizontal space.
inline bool contains(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Trimmed of horizontal space only; other characters stay.
inline QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && contains(text[begin])) {
        ++begin;
    }
    while (end > begin && contains(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}

inline QString trimmed(const QString& text)
{
    return trimmed(QStringView(text)).toString();
}

} // namespace vt::HorizontalSpace
