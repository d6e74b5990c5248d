#pragma once

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

class QTextLayout;

namespace vt {

// Text shaping and glyph images of the lyric views: white glyphs on clear,
// ARGB32 premultiplied at the display scale.
namespace LyricGlyphs {

// The characters of one row that are laid out and drawn: an edited record
// can hold a line of many kilobytes, which no row could show anyway.
constexpr qsizetype maximumRowCharacters = 500;
// `text`, cut to the characters a row lays out.
QString rowText(const QString& text);

// The lyric font of `size` pixels (points at scale 1): bold, or regular for a
// background line.
QFont font(qreal size, bool background);

// Lays `text` out as one line in `font`.
void layOut(QTextLayout& layout, const QString& text, const QFont& font);

// The inked part of a drawing, placed `offset` points from the drawing's
// top-left corner.
struct GlyphBitmap {
    QImage image;
    QPointF offset;
};

// Draws `layout`'s line at `scale` with its baseline `baseline` points from
// the top and its start at `x`, keeping only what falls inside `clip`
// (points). A null image when nothing is inked or no image can be made.
GlyphBitmap render(const QTextLayout& layout, qreal scale, qreal x, qreal baseline, const QRectF& clip);

// The glyphs' alpha blurred by `radius` points, white, with room for the
// blur around them: the image spans `glyphs` grown by glowMargin() on every
// side.
QImage glow(const QImage& glyphs, qreal radius);
qreal glowMargin(const QImage& glow, const QImage& glyphs);

} // namespace LyricGlyphs

} // namespace vt
