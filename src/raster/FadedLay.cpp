#include "FadedLay.h"

#include "PackedPixel.h"
#include "RasterTarget.h"

#include <algorithm>
#include <cmath>

namespace vt::FadedLay {

namespace {

bool laying = true;

} // namespace

bool enabled()
{
    return laying;
}

void setEnabled(bool on)
{
    laying = on;
}

int weight(qreal opacity)
{
    // The painter keeps an opacity in 256ths and blends in 255ths.
    const int opacity256 = int(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
    return opacity256 >= 256 ? 255 : (opacity256 * 255) >> 8;
}

void lay(const RasterTarget& target, QPoint at, const QImage& over, const QRect& part, qreal opacity)
{
    const int alpha = weight(opacity);
    if (alpha == 0) {
        return;
    }
    const QRect laid = part.intersected(over.rect()).translated(at);
    for (const QRect& piece : target.region& laid) {
        for (int y = piece.top(); y <= piece.bottom(); ++y) {
            quint32* out = target.pixel(piece.left(), y);
            const auto* in = reinterpret_cast<const quint32*>(over.constScanLine(y - at.y())) + (piece.left() - at.x());
            for (int x = 0; x < piece.width(); ++x) {
                if (in[x] == 0) {
                    continue;
                }
                const quint32 source = alpha == 255 ? in[x] : PackedPixel::scaled(in[x], quint32(alpha));
                const quint32 left = 255 - qAlpha(source);
                out[x] = source + (left == 0 ? 0 : PackedPixel::scaled(out[x], left));
            }
        }
    }
}

} // namespace vt::FadedLay
