/*
 * Enlarges a small 32-bit image to a target size with bilinear filtering, darkens it by a dim
 * amount and adds faint noise that breaks up banding. Source positions and weights are worked out
 * once per column and row, then each output row is blended from two source rows already stretched
 * to full width. Those stretched rows are kept in members, so neighbouring output rows reuse them.
 * The result goes straight into the painter's image when its state allows, else through a buffer
 * that the painter draws. The column, row and buffer members are scratch shared between calls, so
 * one object cannot serve two draws at once.
 */
#include "SoftImage.h"

#include "PackedPixel.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vt {

namespace {

// A fixed field of noise, the same in red, green and blue: each entry is the
// noise plus its amplitude, so that adding it and taking the amplitude away
// again (both saturating) gives ± the amplitude.
constexpr int noiseSide = 64;
// Each row repeats its first entries at its end, so four can be read from
// any place in it.
constexpr int noiseStride = noiseSide + 4;

// With an amplitude of 2, for example, entries run from 0 to 4 per channel and the bias is 2, so
// the net change runs from -2 to +2. The top byte stays 0, which leaves alpha alone.
struct NoiseField {
    std::array<quint32, noiseSide * noiseStride> values{};
    quint32 bias = 0;

    NoiseField()
    {
        const int amplitude = int(std::lround(SoftImage::dithering * 255));
        bias = quint32(amplitude) * 0x010101u;
        // The fixed seed gives the same field on each run, so the grain does not shift between
        // draws.
        quint32 seed = 0x9e3779b9u;
        for (int row = 0; row < noiseSide; ++row) {
            quint32* entries = values.data() + row * noiseStride;
            for (int i = 0; i < noiseSide; ++i) {
                seed = seed * 1664525u + 1013904223u;
                // The upper half of the seed is used because the low bits of such a generator
                // repeat after short periods.
                entries[i] = ((seed >> 16) % quint32(2 * amplitude + 1)) * 0x010101u;
            }
            // A masked column is at most 63, so a read of four ends at entry 66 at the latest,
            // inside the 68 of the row.
            std::copy(entries, entries + (noiseStride - noiseSide), entries + noiseSide);
        }
    }
};

const NoiseField& noise()
{
    static const NoiseField field;
    return field;
}

// The sum is formed in int so that it may leave 0...255 before it is clamped; unsigned bytes would
// wrap. Alpha is set to opaque whatever the input held.
inline quint32 addNoise(quint32 pixel, quint32 plus, quint32 bias)
{
    quint32 out = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int value = int((pixel >> shift) & 0xffu) + int((plus >> shift) & 0xffu) - int((bias >> shift) & 0xffu);
        out |= quint32(std::clamp(value, 0, 255)) << shift;
    }
    return out;
}

// One output row between two scaled rows, four pixels at a time where the
// processor has SSE2 (every x86-64 one does).
void blendRows(quint32* out, const quint32* upper, const quint32* lower, int count, quint32 weight,
               const quint32* noiseRow, int column, quint32 bias)
{
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowerWeight = _mm_set1_epi16(short(weight));
    const __m128i upperWeight = _mm_set1_epi16(short(256 - weight));
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    const __m128i noiseBias = _mm_set1_epi32(int(bias));
    for (; x + 4 <= count; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
        // 16-bit lanes: a × (256 − w) + b × w never passes 65535.
        const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), upperWeight),
                                                         _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), lowerWeight)),
                                           8);
        const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), upperWeight),
                                                          _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), lowerWeight)),
                                            8);
        const __m128i plus = _mm_loadu_si128(reinterpret_cast<const __m128i*>(noiseRow + ((column + x) & (noiseSide - 1))));
        const __m128i blended = _mm_subs_epu8(_mm_adds_epu8(_mm_packus_epi16(low, high), plus), noiseBias);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(blended, opaque));
    }
#endif
    // Takes the last one to three pixels after the vector loop, or the whole row where there is no
    // SSE2.
    for (; x < count; ++x) {
        out[x] = addNoise(PackedPixel::lerp(upper[x], lower[x], weight), noiseRow[(column + x) & (noiseSide - 1)], bias);
    }
}

} // namespace

// Rounds up, so a partly covered block still gets a pixel: a width of 10 gives 13 / 4 = 3, and a
// width of 0 is raised to 1.
QSize SoftImage::renderedSize(const QSize& size)
{
    return {std::max(1, (size.width() + scaleDown - 1) / scaleDown),
            std::max(1, (size.height() + scaleDown - 1) / scaleDown)};
}

void SoftImage::taps(std::vector<Tap>& out, int source, int target)
{
    out.resize(size_t(target));
    const double ratio = double(source) / target;
    for (int i = 0; i < target; ++i) {
        // Pixel centres map onto pixel centres; the border repeats.
        const double position = std::clamp((i + 0.5) * ratio - 0.5, 0.0, double(source - 1));
        const int first = int(position);
        const int second = std::min(first + 1, source - 1);
        // A fraction just below 1 can round to a weight of 256, which needs nine bits, hence the
        // mask 0x1ff rather than 0xff.
        out[size_t(i)] = {first, second, quint32(std::lround((position - first) * 256)) & 0x1ffu};
    }
}

// `origin` is where target pixel (0, 0) would lie and `stride` counts pixels, not bytes. The taps
// cover the whole target even when `part` is small, so a partial repaint samples the same places
// as a full one.
void SoftImage::scale(const QImage& image, const QSize& size, double dim, const QRect& part, quint32* origin,
                      qsizetype stride)
{
    taps(m_columns, image.width(), size.width());
    taps(m_rows, image.height(), size.height());
    // The dim scales the horizontal weights, so it costs nothing per pixel.
    const quint32 keep = quint32(std::lround((1 - std::clamp(dim, 0.0, 1.0)) * 256));
    for (Tap& tap : m_columns) {
        // A dim of 0.25 gives a keep of 192; a weight of 96 then splits into shares of 120 and 72,
        // which sum to 192 instead of 256.
        tap.firstShare = ((256 - tap.weight) * keep) >> 8;
        tap.secondShare = (tap.weight * keep) >> 8;
    }
    const int left = part.left();
    const int width = part.width();
    m_upper.resize(size_t(width));
    m_lower.resize(size_t(width));
    // No source row has the number -1, so the first output row fills both buffers afresh rather
    // than using rows left by an earlier call.
    m_upperRow = -1;
    m_lowerRow = -1;
    const NoiseField& field = noise();

    const auto scaleRow = [&](int row, std::vector<quint32>& out) {
        const quint32* source = reinterpret_cast<const quint32*>(image.constScanLine(row));
        const Tap* tap = m_columns.data() + left;
        for (int x = 0; x < width; ++x) {
            out[size_t(x)] = PackedPixel::mix(source[tap[x].first], source[tap[x].second], tap[x].firstShare,
                                              tap[x].secondShare);
        }
    };
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const Tap& tap = m_rows[size_t(y)];
        if (tap.first != m_upperRow) {
            // Moving down a source row usually turns the old lower row into the new upper one;
            // swapping the buffers saves stretching it again.
            if (tap.first == m_lowerRow) {
                std::swap(m_upper, m_lower);
                std::swap(m_upperRow, m_lowerRow);
            } else {
                scaleRow(tap.first, m_upper);
                m_upperRow = tap.first;
            }
        }
        if (tap.second != m_lowerRow) {
            scaleRow(tap.second, m_lower);
            m_lowerRow = tap.second;
        }
        // The noise is picked by target position, not by position within the part, so separately
        // painted parts join without a break in the grain.
        blendRows(origin + y * stride + left, m_upper.data(), m_lower.data(), width, tap.weight,
                  field.values.data() + (y & (noiseSide - 1)) * noiseStride, left, field.bias);
    }
}

void SoftImage::drawScaledUp(QPainter& painter, const QSize& size, const QImage& image, double dim)
{
    // The rows are read as 32-bit pixels, so other depths are not drawn; the size and null checks
    // also keep the taps' divisions and clamps valid.
    if (size.isEmpty() || image.isNull() || image.depth() != 32) {
        return;
    }
    // Straight into a raster device where nothing stands between: no
    // scaling, clip, opacity or blending beyond the widget's own region.
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    const QTransform transform = painter.deviceTransform();
    if (device && device->devType() == QInternal::Image && transform.type() <= QTransform::TxTranslate
        && !painter.hasClipping() && painter.opacity() == 1
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver) {
        QImage* target = static_cast<QImage*>(device);
        const QImage::Format format = target->format();
        // A shared image would detach under the engine, which keeps drawing
        // into the old pixels.
        const bool opaqueFormat = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied
            || format == QImage::Format_ARGB32;
        if (target->isDetached() && opaqueFormat) {
            const QPoint offset(qRound(transform.dx()), qRound(transform.dy()));
            const QRect area = QRect(offset, size).intersected(target->rect());
            QRegion region(area);
            const QRegion system = engine->systemClip();
            if (!system.isEmpty()) {
                region &= system;
            }
            const qsizetype stride = target->bytesPerLine() / 4;
            quint32* origin = reinterpret_cast<quint32*>(target->bits()) + offset.y() * stride + offset.x();
            // Each rectangle is in image pixels and is moved back into target coordinates, which
            // scale() expects.
            for (const QRect& rect : region) {
                scale(image, size, dim, rect.translated(-offset), origin, stride);
            }
            return;
        }
    }
    // The buffer is replaced only when the size changes. Here the painter applies whatever
    // transform, clip, opacity or blend mode ruled out the direct way.
    if (m_scaled.size() != size) {
        m_scaled = QImage(size, QImage::Format_RGB32);
    }
    scale(image, size, dim, QRect(QPoint(0, 0), size), reinterpret_cast<quint32*>(m_scaled.bits()),
          m_scaled.bytesPerLine() / 4);
    painter.drawImage(QPoint(0, 0), m_scaled);
}

} // namespace vt
