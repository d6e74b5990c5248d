#pragma once

#include "lyricview/CompositedLyricView.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace vt::test {

inline LyricWord syllable(const QString& text, double start, double end)
{
    return LyricWord{QUuid::createUuid(), text, start, end};
}

// "Hello world again", sung from 10 s to 12.8 s: two syllables, a word and a
// held word whose letters are timed on their own.
inline LyricLine helloLine()
{
    LyricLine line;
    line.text = QStringLiteral("Hello world again");
    line.start = 10;
    line.end = 12.8;
    line.words = {syllable(QStringLiteral("Hel"), 10.0, 10.3), syllable(QStringLiteral("lo "), 10.3, 10.6),
                  syllable(QStringLiteral("world "), 10.6, 11.2), syllable(QStringLiteral("again"), 11.2, 12.8)};
    return line;
}

// A line timed as a whole, as LRCLIB gives it.
inline LyricLine timedLine(double start, double end, const QString& text)
{
    LyricLine line;
    line.text = text;
    line.start = start;
    line.end = end;
    return line;
}

// `count` two-second lines from 1 s, back to back.
inline LyricsTimeline twoSecondLines(int count)
{
    LyricsTimeline song;
    song.kind = LyricSyncKind::line;
    song.provider = QStringLiteral("LRCLIB");
    for (int i = 0; i < count; ++i) {
        song.lines.append(timedLine(1 + 2 * i, 3 + 2 * i, QStringLiteral("Line number %1").arg(i)));
    }
    return song;
}

// Ten words from 0 s, half a second each.
inline LyricLine tenWordLine(double start = 0)
{
    LyricLine line;
    const QStringList words =
        QStringLiteral("never gonna give you up never gonna let you down").split(QLatin1Char(' '));
    for (int i = 0; i < words.size(); ++i) {
        const QString text = words[i] + (i + 1 < words.size() ? QStringLiteral(" ") : QString());
        line.words.append(syllable(text, start + 0.5 * i, start + 0.5 * (i + 1)));
        line.text += text;
    }
    line.start = start;
    line.end = start + 0.5 * double(words.size());
    return line;
}

inline QImage render(CompositedLyricView& view, QSizeF size, qreal scale, double now)
{
    QImage image(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    view.paint(painter, QRectF(QPointF(0, 0), size), now);
    painter.end();
    return image;
}

// The strongest alpha inside `rect` (points) of an image at its scale.
inline int maxAlpha(const QImage& image, const QRectF& rect)
{
    const qreal scale = image.devicePixelRatio();
    const QRect pixels = QRectF(rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale)
                             .toAlignedRect()
                             .intersected(image.rect());
    int best = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            best = std::max(best, qAlpha(row[x]));
        }
    }
    return best;
}

// Saves a render for a person to look at when VT_RENDER_DIR names a folder.
inline void keep(const QImage& image, const QString& name)
{
    const QByteArray folder = qgetenv("VT_RENDER_DIR");
    if (folder.isEmpty()) {
        return;
    }
    QImage shown(image.size(), QImage::Format_ARGB32_Premultiplied);
    shown.setDevicePixelRatio(image.devicePixelRatio());
    shown.fill(QColor(20, 24, 40));
    QPainter painter(&shown);
    painter.drawImage(QPoint(0, 0), image);
    painter.end();
    shown.save(QDir(QString::fromLocal8Bit(folder)).filePath(name + QStringLiteral(".png")));
}

} // namespace vt::test
