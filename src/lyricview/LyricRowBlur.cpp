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
        const auto last = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first), inked);
        found |= QRect(int(first - begin), y, int(last.base() - first), 1);
    }
    return found;
}

void blurAroundInk(QImage& variant, const QImage& sharp, const QRect& ink, GaussianBlur& blur)
{
    std::memcpy(variant.bits(), sharp.constBits(), size_t(sharp.sizeInBytes()));
    variant.setDevicePixelRatio(sharp.devicePixelRatio());
    // The blur clamps at the part's edges, which are clear there as they
    // are at the image's.
    const int reach = blur.reach();
    const QRect part = ink.adjusted(-reach, -reach, reach, reach).intersected(variant.rect());
    if (part.isEmpty()) {
        return;
    }
    QImage view(variant.bits() + qsizetype(part.y()) * variant.bytesPerLine() + qsizetype(part.x()) * 4, part.width(),
                part.height(), variant.bytesPerLine(), variant.format());
    blur.apply(view);
}

} // namespace vt::LyricRowBlur
