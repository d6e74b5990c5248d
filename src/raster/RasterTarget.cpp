#include "RasterTarget.h"

#include "PackedPixel.h"
#include "WideLoops.h"

#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace vt {

namespace {

bool writable(const QImage& image)
{
    const QImage::Format format = image.format();
    // A shared image would detach under the engine, which keeps drawing into
    // the old pixels.
    return image.isDetached()
        && (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied
            || format == QImage::Format_ARGB32);
}

// laySpan below, eight pixels at a time; gives how many pixels it laid.
__attribute__((target("avx2"))) int laySpanAvx2(quint32* out, const quint32* lay, int count)
{
    const __m256i opaque = _mm256_set1_epi32(int(0xff000000u));
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lay + x));
        const __m256i alpha = _mm256_and_si256(source, opaque);
        if (_mm256_testz_si256(alpha, alpha)) {
            continue;
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, opaque)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), source);
            continue;
        }
        const __m256i target = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), WideLoops::sourceOverAvx2(source, target));
    }
    return x;
}

// One row of SourceOver: out = lay + out × (255 − lay's alpha) / 255 per
// channel, rounded as the painter rounds; four pixels at a time where the
// processor has SSE2 (every x86-64 one does), eight with AVX2. Most of a
// picture is clear, and much of the rest opaque. The wide twins pay: a
// 640 × 440 lyric layer takes 0.07 ms with AVX2, 0.13–0.18 ms with SSE2
// alone and 1.1 ms portable (processor time, RasterLoopsBench); pixman's
// OVER takes 0.36 ms and rounds some pixels otherwise than the painter.
void laySpan(quint32* out, const quint32* lay, int count)
{
    int x = 0;
    if (WideLoops::avx2()) {
        x = laySpanAvx2(out, lay, count);
    }
    // Switched off, the wide loop takes no pixels and the portable one all.
    const int wide = WideLoops::enabled() ? count : 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i full = _mm_set1_epi16(0xff);
    const auto scaled = [&](__m128i pixels, __m128i alphas) {
        // Per 16-bit lane: t = c × a; (t + (t >> 8) + 0x80) >> 8.
        const __m128i t = _mm_mullo_epi16(pixels, alphas);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
    };
    for (; x + 4 <= wide; x += 4) {
        const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lay + x));
        const __m128i alpha = _mm_and_si128(source, opaque);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xffff) {
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, opaque)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), source);
            continue;
        }
        const __m128i target = _mm_loadu_si128(reinterpret_cast<__m128i*>(out + x));
        // Each pixel's alpha in all four of its 16-bit lanes.
        const __m128i lowAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_unpacklo_epi8(source, zero), 0xff), 0xff);
        const __m128i highAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_unpackhi_epi8(source, zero), 0xff), 0xff);
        const __m128i low = scaled(_mm_unpacklo_epi8(target, zero), _mm_sub_epi16(full, lowAlpha));
        const __m128i high = scaled(_mm_unpackhi_epi8(target, zero), _mm_sub_epi16(full, highAlpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_add_epi8(source, _mm_packus_epi16(low, high)));
    }
    for (; x < count; ++x) {
        const quint32 alpha = qAlpha(lay[x]);
        if (alpha == 255) {
            out[x] = lay[x];
        } else if (alpha != 0) {
            out[x] = lay[x] + PackedPixel::scaled(out[x], 255 - alpha);
        }
    }
}

} // namespace

std::optional<RasterTarget> RasterTarget::of(QPainter& painter, const QSize& size)
{
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    const QTransform transform = painter.deviceTransform();
    if (!device || device->devType() != QInternal::Image || transform.type() > QTransform::TxTranslate
        || painter.hasClipping() || painter.opacity() != 1
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return std::nullopt;
    }
    auto* image = static_cast<QImage*>(device);
    if (!writable(*image)) {
        return std::nullopt;
    }
    RasterTarget target;
    target.image = image;
    target.offset = QPoint(qRound(transform.dx()), qRound(transform.dy()));
    target.region = QRegion(QRect(target.offset, size).intersected(image->rect()));
    if (const QRegion system = engine->systemClip(); !system.isEmpty()) {
        target.region &= system;
    }
    return target;
}

std::optional<RasterTarget> RasterTarget::onto(QPaintDevice* device, QPoint offset, const QRegion& region,
                                               const QSize& size)
{
    if (!device || device->devType() != QInternal::Image) {
        return std::nullopt;
    }
    auto* image = static_cast<QImage*>(device);
    if (!writable(*image) || image->format() == QImage::Format_ARGB32 || image->devicePixelRatio() != 1) {
        return std::nullopt;
    }
    RasterTarget target;
    target.image = image;
    // The device's origin lies at `offset` in the widget.
    target.offset = -offset;
    target.region = (region & QRect(QPoint(0, 0), size)).translated(target.offset) & image->rect();
    return target;
}

void RasterTarget::cutAndLay(QPoint at, const QImage& erase, const QImage& over) const
{
    for (const QRect& part : region& QRect(at, erase.size())) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            quint32* out = pixel(part.left(), y);
            const auto* cut =
                reinterpret_cast<const quint32*>(erase.constScanLine(y - at.y())) + (part.left() - at.x());
            const auto* lay = reinterpret_cast<const quint32*>(over.constScanLine(y - at.y())) + (part.left() - at.x());
            for (int x = 0; x < part.width(); ++x) {
                // Most of a corner is either kept whole under nothing or cut
                // away whole, and scaling by 255 keeps a pixel as it is.
                const quint32 cutAlpha = qAlpha(cut[x]);
                if (cutAlpha == 0 && lay[x] == 0) {
                    continue;
                }
                if (cutAlpha == 255) {
                    out[x] = lay[x];
                    continue;
                }
                const quint32 kept = PackedPixel::scaled(out[x], 255 - cutAlpha);
                out[x] = lay[x] + PackedPixel::scaled(kept, 255 - qAlpha(lay[x]));
            }
        }
    }
}

void RasterTarget::lay(QPoint at, const QImage& over) const
{
    lay(at, over, over.rect());
}

void RasterTarget::lay(QPoint at, const QImage& over, const QRect& within) const
{
    for (const QRect& part : region& within.intersected(over.rect()).translated(at)) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            laySpan(pixel(part.left(), y),
                    reinterpret_cast<const quint32*>(over.constScanLine(y - at.y())) + (part.left() - at.x()),
                    part.width());
        }
    }
}

void RasterTarget::lay(QPoint at, const QImage& over, const std::vector<QRect>& parts) const
{
    const QRect bounds = over.rect().translated(at);
    for (const QRect& allowed : region) {
        const QRect within = allowed.intersected(bounds);
        if (within.isEmpty()) {
            continue;
        }
        for (const QRect& part : parts) {
            const QRect laid = part.translated(at).intersected(within);
            for (int y = laid.top(); y <= laid.bottom(); ++y) {
                laySpan(pixel(laid.left(), y),
                        reinterpret_cast<const quint32*>(over.constScanLine(y - at.y())) + (laid.left() - at.x()),
                        laid.width());
            }
        }
    }
}

void drawImageAt(QPainter& painter, const QRectF& target, const QImage& image)
{
    if (painter.testRenderHint(QPainter::SmoothPixmapTransform)) {
        const QTransform device = painter.deviceTransform();
        const QRectF landed = device.mapRect(target);
        const auto near = [](qreal a, qreal b) { return std::abs(a - b) < 1e-6; };
        if (device.type() <= QTransform::TxTranslate && near(landed.x(), std::round(landed.x()))
            && near(landed.y(), std::round(landed.y())) && near(landed.width(), image.width())
            && near(landed.height(), image.height())) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(target, image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            return;
        }
    }
    painter.drawImage(target, image);
}

void drawImageAt(QPainter& painter, QPointF at, const QImage& image)
{
    drawImageAt(painter, QRectF(at, image.deviceIndependentSize()), image);
}

} // namespace vt
