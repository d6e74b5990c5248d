#pragma once

#include <QRect>
#include <QtGlobal>

class QImage;

namespace vt::EdgeFade {

// The column's edges fade out: a row's opacity rises from nothing at the top
// edge to full at `stop` of the height, and falls again over the last
// `stop`, sampled at the centre of each device pixel row as a linear
// gradient would be.
double opacity(qreal y, qreal stop, qreal height);

// The fade of device pixel row `y` of a column drawn at `scale`, out of 255.
quint32 weight(int y, qreal stop, qreal height, qreal scale);

// Multiplies the premultiplied pixels of `area` (device pixels) of `layer`
// (drawn at its device pixel ratio) by the fade. Rows at full opacity are
// left untouched; false when all of them are.
bool apply(QImage& layer, const QRect& area, qreal stop, qreal height);

} // namespace vt::EdgeFade
