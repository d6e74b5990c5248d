#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>

namespace vt {

// Row-wrapping placement of word groups.
namespace FlowLayout {

struct Arrangement {
    QSizeF size;
    // The top-left corner of each size, in order.
    QList<QPointF> points;
};

// Places the sizes left to right, starting a new row when the next would
// pass `width` (which may be infinite). A size wider than the width on an
// empty row stays there and overflows it.
Arrangement arrange(const QList<QSizeF>& sizes, qreal width, qreal spacing);

} // namespace FlowLayout

} // namespace vt
