#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

namespace vt::test {

// A premultiplied square of `side`, its left half `left` and its right half
// `right`.
inline QImage halves(QColor left, QColor right, int side = 64)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(right);
    QPainter painter(&image);
    painter.fillRect(0, 0, side / 2, side, left);
    return image;
}

} // namespace vt::test
