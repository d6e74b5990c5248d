#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

#include <algorithm>
#include <cstdlib>

namespace vt::test {

// The largest difference of any channel, alpha included, between two images
// of one size.
inline int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

// The same over the stored bytes of two images of one size and format, a
// row at a time: for premultiplied pictures, the difference where they are
// composited, without unpremultiplying faint pixels.
inline int largestByteDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (qsizetype x = 0; x < a.bytesPerLine(); ++x) {
            largest = std::max(largest, std::abs(int(p[x]) - int(q[x])));
        }
    }
    return largest;
}

// How much of `image` the screen shows where it lies: the share of its
// pixels `shot` repeats at `at`, each channel within a small tolerance.
inline double shownShare(const QImage& shot, const QImage& image, QPoint at)
{
    const QImage own = image.convertToFormat(QImage::Format_RGB32);
    int same = 0;
    for (int y = 0; y < own.height(); ++y) {
        for (int x = 0; x < own.width(); ++x) {
            const QPoint p = at + QPoint(x, y);
            if (!shot.rect().contains(p)) {
                continue;
            }
            const QColor a = shot.pixelColor(p);
            const QColor b = own.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
                && std::abs(a.blue() - b.blue()) <= 8) {
                ++same;
            }
        }
    }
    return own.isNull() ? 0 : double(same) / (own.width() * own.height());
}

} // namespace vt::test
