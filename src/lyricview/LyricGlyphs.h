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

// The lyric font of `size` pixels (points at scale 1): bold, or regular for a
// background line.
QFont font(qreal size, bool background);

// Lays `text` out as one line in `font`.
void layOut(QTextLayout& layout, const QString& text, const QFont& font);

// Draws `layout`'s line into a new image of `size` points at `scale`, its
// baseline `baseline` points from the top and its start at `x`, showing
// only `clip` (in points). A null image when none can be made.
QImage render(const QTextLayout& layout, QSizeF size, qreal scale, qreal x, qreal baseline, const QRectF& clip);

// The glyphs' alpha blurred by `radius` points, white, with room for the
// blur around them: the image spans `glyphs` grown by glowMargin() on every
// side.
QImage glow(const QImage& glyphs, qreal radius);
qreal glowMargin(const QImage& glow, const QImage& glyphs);

} // namespace LyricGlyphs

} // namespace vt
