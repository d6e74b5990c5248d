#include "FadedLay.h"

#include "PackedPixel.h"
#include "RasterTarget.h"
#include "WideLoops.h"

#include <algorithm>
#include <cmath>

namespace vt::FadedLay {

namespace {

bool laying = true;

// One row laid at `alpha` (out of 255), then scaled by `mask`: the source
// scaled by each in turn, rounding after each as two painted steps do, then
// SourceOver, eight pixels at a time; gives how many pixels it laid. The
// same roundings as the portable row below.
__attribute__((target("avx2"))) int fadedSpanAvx2(quint32* out, const quint32* in, int count, int alpha, int mask)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i weight = _mm256_set1_epi16(short(alpha));
    const __m256i masking = _mm256_set1_epi16(short(mask));
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
        if (_mm256_testz_si256(raw, raw)) {
            continue;
        }
        __m256i low = WideLoops::scaledAvx2(_mm256_unpacklo_epi8(raw, zero), weight);
        __m256i high = WideLoops::scaledAvx2(_mm256_unpackhi_epi8(raw, zero), weight);
        if (mask != 255) {
            low = WideLoops::scaledAvx2(low, masking);
            high = WideLoops::scaledAvx2(high, masking);
        }
        const __m256i source = _mm256_packus_epi16(low, high);
        const __m256i target = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), WideLoops::sourceOverAvx2(source, target));
    }
    return x;
}

void fadedSpan(quint32* out, const quint32* in, int count, int alpha, int mask)
{
    const int x0 = WideLoops::avx2() ? fadedSpanAvx2(out, in, count, alpha, mask) : 0;
    for (int x = x0; x < count; ++x) {
        if (in[x] == 0) {
            continue;
        }
        quint32 source = alpha == 255 ? in[x] : PackedPixel::scaled(in[x], quint32(alpha));
        if (mask != 255) {
            source = PackedPixel::scaled(source, quint32(mask));
        }
        const quint32 left = 255 - qAlpha(source);
        out[x] = source + (left == 0 ? 0 : PackedPixel::scaled(out[x], left));
    }
}

// The alpha of a gradient from opaque at 0 to clear at 1 at `t`, from the
// painter's table of 1024 colours, each interpolated in 256ths.
int gradientAlpha(qreal t)
{
    constexpr int entries = 1024;
    const int index = std::clamp(int(t * (entries - 1) + 0.5), 0, entries - 1);
    const int distance = int(256 * (qreal(index) / (entries - 1)));
    return (255 * (256 - std::min(distance, 256))) >> 8;
}

// The lay, row by row, each row further scaled by `mask` where one is
// given.
void layRows(const RasterTarget& target, QPoint at, const QImage& over, const QRect& part, qreal opacity,
             const RowMask* mask)
{
    const int alpha = weight(opacity);
    if (alpha == 0) {
        return;
    }
    QRect laid = part.intersected(over.rect()).translated(at);
    if (mask) {
        laid &= QRect(laid.left(), mask->top, laid.width(), int(mask->weights.size()));
    }
    for (const QRect& piece : target.region& laid) {
        for (int y = piece.top(); y <= piece.bottom(); ++y) {
            const int masked = mask ? mask->weights[size_t(y - mask->top)] : 255;
            if (masked == 0) {
                continue;
            }
            quint32* out = target.pixel(piece.left(), y);
            const auto* in = reinterpret_cast<const quint32*>(over.constScanLine(y - at.y())) + (piece.left() - at.x());
            fadedSpan(out, in, piece.width(), alpha, masked);
        }
    }
}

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
    // The painter keeps an opacity in whole 256ths, cut rather than rounded,
    // and blends in 255ths.
    const int opacity256 = int(std::clamp(opacity, 0.0, 1.0) * 256);
    return opacity256 >= 256 ? 255 : (opacity256 * 255) >> 8;
}

void lay(const RasterTarget& target, QPoint at, const QImage& over, const QRect& part, qreal opacity)
{
    layRows(target, at, over, part, opacity, nullptr);
}

void lay(const RasterTarget& target, QPoint at, const QImage& over, const QRect& part, qreal opacity,
         const RowMask& mask)
{
    layRows(target, at, over, part, opacity, &mask);
}

void layFading(const RasterTarget& target, QPoint at, const QImage& over, const QRect& part, qreal opacity, qreal from,
               qreal to)
{
    const int alpha = weight(opacity);
    if (alpha == 0 || !(to > from)) {
        return;
    }
    const QRect laid = part.intersected(over.rect()).translated(at);
    for (const QRect& piece : target.region& laid) {
        for (int x = piece.left(); x <= piece.right(); ++x) {
            // Sampled at the pixel's centre, as the painter samples it.
            const int mask = gradientAlpha((x - at.x() + 0.5 - from) / (to - from));
            if (mask == 0) {
                continue;
            }
            for (int y = piece.top(); y <= piece.bottom(); ++y) {
                const quint32 in = reinterpret_cast<const quint32*>(over.constScanLine(y - at.y()))[x - at.x()];
                if (in == 0) {
                    continue;
                }
                const quint32 masked = mask == 255 ? in : PackedPixel::scaled(in, quint32(mask));
                const quint32 source = alpha == 255 ? masked : PackedPixel::scaled(masked, quint32(alpha));
                const quint32 left = 255 - qAlpha(source);
                quint32* out = target.pixel(x, y);
                *out = source + (left == 0 ? 0 : PackedPixel::scaled(*out, left));
            }
        }
    }
}

} // namespace vt::FadedLay
