#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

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

// A premultiplied picture of random colours and alphas, with clear and
// opaque pixels among them.
inline QImage randomPremultiplied(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int pick = random.bounded(6);
            const int alpha = pick == 0 ? 0 : pick == 1 ? 255 : random.bounded(256);
            image.setPixel(x, y,
                           qPremultiply(qRgba(random.bounded(256), random.bounded(256), random.bounded(256), alpha)));
        }
    }
    return image;
}

} // namespace vt::test
