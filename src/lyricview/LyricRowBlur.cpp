/*
 * Blurs only the part of a row image that a blur can change. The order is ink() for the box of
 * nonzero pixels, reachedBy() to grow that box, then blurPart() into an image the caller has made
 * in the part's size. Pixels are read and copied as four bytes each, so both images need a 32-bit
 * format.
 */
#include "LyricRowBlur.h"

#include "raster/GaussianBlur.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace vt::LyricRowBlur {

QRect ink(const QImage& image)
{
    QRect found;
    const auto inked = [](quint32 pixel) { return pixel != 0; };
    for (int y = 0; y < image.height(); ++y) {
        const auto* begin = reinterpret_cast<const quint32*>(image.constScanLine(y));
        const auto* end = begin + image.width();
        const auto* first = std::find_if(begin, end, inked);
        if (first == end) {
            continue;
        }
        // The backward search stops at `first`, which is inked, so it finds a pixel. Its base()
        // lies one past that pixel: ink at 3 and 7 gives 3 and 8, a width of 5.
        const auto last = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first), inked);
        found |= QRect(int(first - begin), y, int(last.base() - first), 1);
    }
    return found;
}

QRect reachedBy(const QImage& sharp, const QRect& ink, const GaussianBlur& blur)
{
    const int reach = blur.reach();
    // An empty ink is answered first, since growing an empty rectangle would make a real one
    // around the origin.
    return ink.isEmpty() ? QRect() : ink.adjusted(-reach, -reach, reach, reach).intersected(sharp.rect());
}

void blurPart(QImage& variant, const QImage& sharp, const QRect& part, GaussianBlur& blur)
{
    variant.setDevicePixelRatio(sharp.devicePixelRatio());
    if (part.isEmpty()) {
        return;
    }
    for (int y = 0; y < part.height(); ++y) {
        std::memcpy(variant.scanLine(y), sharp.constScanLine(part.y() + y) + qsizetype(part.x()) * 4,
                    size_t(part.width()) * 4);
    }
    // The blur clamps at the part's edges, which are clear there as they
    // are at the image's.
    blur.apply(variant);
}

} // namespace vt::LyricRowBlur
