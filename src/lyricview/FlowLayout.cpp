/*
 * Walks the sizes once, filling each row greedily, and keeps the row height and widest row for the
 * total size.
 */
#include "FlowLayout.h"

#include <algorithm>
#include <cmath>

namespace vt::FlowLayout {

Arrangement arrange(const QList<QSizeF>& sizes, qreal width, qreal spacing)
{
    Arrangement out;
    out.points.reserve(sizes.size());
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    qreal widest = 0;
    for (const QSizeF& size : sizes) {
        // Widths 40, 40, 40 with spacing 5 in 90: the third would start at 90, so it wraps.
        if (x > 0 && x + size.width() > width) {
            widest = std::max(widest, x - spacing);
            y += rowHeight + spacing;
            rowHeight = 0;
            x = 0;
        }
        out.points.append(QPointF(x, y));
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
    }
    widest = std::max(widest, std::max(x - spacing, qreal(0)));
    out.size = QSizeF(std::isfinite(width) ? width : widest, y + rowHeight);
    return out;
}

} // namespace vt::FlowLayout
