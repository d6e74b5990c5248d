#include "SoftImage.h"

#include "ImageAllocation.h"
#include "PackedPixel.h"
#include "RasterTarget.h"
#include "WideLoops.h"

#include "core/Logging.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace vt {

namespace {

// A fixed field of noise, the same in red, green and blue: each entry is the
// noise plus its amplitude, so that adding it and taking the amplitude away
// again (both saturating) gives ± the amplitude.
constexpr int noiseSide = 64;
// Each row repeats its first entries at its end, so eight can be read from
// any place in it.
constexpr int noiseStride = noiseSide + 8;

struct NoiseField {
    std::array<quint32, noiseSide * noiseStride> values{};
    quint32 bias = 0;

    NoiseField()
    {
        const int amplitude = int(std::lround(SoftImage::dithering * 255));
        bias = quint32(amplitude) * 0x010101u;
        quint32 seed = 0x9e3779b9u;
        for (int row = 0; row < noiseSide; ++row) {
            quint32* entries = values.data() + row * noiseStride;
            for (int i = 0; i < noiseSide; ++i) {
                seed = seed * 1664525u + 1013904223u;
                entries[i] = ((seed >> 16) % quint32(2 * amplitude + 1)) * 0x010101u;
            }
            std::copy(entries, entries + (noiseStride - noiseSide), entries + noiseSide);
        }
    }
};

const NoiseField& noise()
{
    static const NoiseField field;
    return field;
}

// One pixel as the wide loops do it: the noise added, saturating, then the
// bias taken away, saturating, so near white a pixel comes out the same
// whichever loop writes it (clamping once would keep more of the white).
inline quint32 addNoise(quint32 pixel, quint32 plus, quint32 bias)
{
    quint32 out = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int raised = std::min(int((pixel >> shift) & 0xffu) + int((plus >> shift) & 0xffu), 255);
        out |= quint32(std::max(raised - int((bias >> shift) & 0xffu), 0)) << shift;
    }
    return out;
}

// One output row between two scaled rows, four pixels at a time where the
// processor has SSE2 (every x86-64 one does). The wide twin pays: a
// 640 × 440 frame from 150 × 100 takes 0.38 ms, 2.3 ms portable (processor
// time, RasterLoopsBench).
void blendRows(quint32* out, const quint32* upper, const quint32* lower, int count, quint32 weight,
               const quint32* noiseRow, int column, quint32 bias)
{
    int x = 0;
    const int wide = WideLoops::enabled() ? count : 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowerWeight = _mm_set1_epi16(short(weight));
    const __m128i upperWeight = _mm_set1_epi16(short(256 - weight));
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    const __m128i noiseBias = _mm_set1_epi32(int(bias));
    for (; x + 4 <= wide; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
        // 16-bit lanes: a × (256 − w) + b × w never passes 65535.
        const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), upperWeight),
                                                         _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), lowerWeight)),
                                           8);
        const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), upperWeight),
                                                          _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), lowerWeight)),
                                            8);
        const __m128i plus =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(noiseRow + ((column + x) & (noiseSide - 1))));
        const __m128i blended = _mm_subs_epu8(_mm_adds_epu8(_mm_packus_epi16(low, high), plus), noiseBias);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(blended, opaque));
    }
    for (; x < count; ++x) {
        out[x] =
            addNoise(PackedPixel::lerp(upper[x], lower[x], weight), noiseRow[(column + x) & (noiseSide - 1)], bias);
    }
}

// blendEighths below, eight pixels at a time into `out`, 32-byte aligned
// when `Aligned`; gives how many pixels it wrote.
template <int Eighths, bool Aligned = true>
__attribute__((target("avx2"))) int blendEighthsAvx2(quint32* out, const quint32* upper, const quint32* lower,
                                                     int count, const quint32* noiseRow, int column, quint32 bias)
{
    constexpr bool nearUpper = Eighths < 4;
    constexpr bool outer = Eighths == 1 || Eighths == 7;
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256i noiseBias = _mm256_set1_epi32(int(bias));
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + x));
        const __m256i middle = _mm256_avg_epu8(a, b);
        const __m256i near = nearUpper ? a : b;
        const __m256i blended = _mm256_avg_epu8(outer ? near : middle, _mm256_avg_epu8(near, middle));
        const __m256i plus =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(noiseRow + ((column + x) & (noiseSide - 1))));
        const __m256i pixels = _mm256_subs_epu8(_mm256_adds_epu8(_mm256_xor_si256(blended, ones), plus), noiseBias);
        if constexpr (Aligned) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(out + x), pixels);
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixels);
        }
    }
    return x;
}

// One output row between two spread rows at `Eighths` of the lower one
// (1, 3, 5 or 7), by halving: each step is an average. The rows are stored
// inverted, so that the averages, which round up, round down here and cancel
// the spreading's rounding; the row is turned back before the dither. The
// wide twins pay: a 640 × 440 frame from its rendered size takes 0.08 ms
// with AVX2, 0.10–0.13 ms with SSE2 alone and 2.2 ms portable (processor
// time, RasterLoopsBench).
template <int Eighths>
void blendEighths(quint32* out, const quint32* upper, const quint32* lower, int count, const quint32* noiseRow,
                  int column, quint32 bias)
{
    constexpr bool nearUpper = Eighths < 4;
    constexpr bool outer = Eighths == 1 || Eighths == 7;
    const auto one = [&](int x) {
        const quint32 middle = PackedPixel::averageUp(upper[x], lower[x]);
        const quint32 near = nearUpper ? upper[x] : lower[x];
        const quint32 blended = PackedPixel::averageUp(outer ? near : middle, PackedPixel::averageUp(near, middle));
        out[x] = addNoise(~blended, noiseRow[(column + x) & (noiseSide - 1)], bias);
    };
    int x = 0;
    if (!WideLoops::enabled()) {
        for (; x < count; ++x) {
            one(x);
        }
        return;
    }
    // Aligned stores, through the cache: the views over the background read
    // these pixels again at once when they blend onto them.
    const bool wide = WideLoops::avx2();
    const quintptr alignment = wide ? 31 : 15;
    // A row that starts off the alignment (an image of the heap's 16-byte
    // rows, a part of a repaint) has its first eight pixels written
    // unaligned, and the aligned run starts within them: pixel by pixel
    // that head cost a quarter of the whole scale-up.
    if (const quintptr misaligned = reinterpret_cast<quintptr>(out) & alignment;
        wide && misaligned != 0 && misaligned % sizeof(quint32) == 0 && count >= 8) {
        blendEighthsAvx2<Eighths, false>(out, upper, lower, 8, noiseRow, column, bias);
        x = int((alignment + 1 - misaligned) / sizeof(quint32));
    }
    for (; x < count && (reinterpret_cast<quintptr>(out + x) & alignment) != 0; ++x) {
        one(x);
    }
    if (wide) {
        x += blendEighthsAvx2<Eighths>(out + x, upper + x, lower + x, count - x, noiseRow, column + x, bias);
    }
    const __m128i ones = _mm_set1_epi32(-1);
    const __m128i noiseBias = _mm_set1_epi32(int(bias));
    for (; x + 4 <= count; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
        const __m128i middle = _mm_avg_epu8(a, b);
        const __m128i near = nearUpper ? a : b;
        const __m128i blended = _mm_avg_epu8(outer ? near : middle, _mm_avg_epu8(near, middle));
        const __m128i plus =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(noiseRow + ((column + x) & (noiseSide - 1))));
        _mm_store_si128(reinterpret_cast<__m128i*>(out + x),
                        _mm_subs_epu8(_mm_adds_epu8(_mm_xor_si128(blended, ones), plus), noiseBias));
    }
    for (; x < count; ++x) {
        one(x);
    }
}

void blendEighths(int eighths, quint32* out, const quint32* upper, const quint32* lower, int count,
                  const quint32* noiseRow, int column, quint32 bias)
{
    switch (eighths) {
    case 1:
        return blendEighths<1>(out, upper, lower, count, noiseRow, column, bias);
    case 3:
        return blendEighths<3>(out, upper, lower, count, noiseRow, column, bias);
    case 5:
        return blendEighths<5>(out, upper, lower, count, noiseRow, column, bias);
    default:
        return blendEighths<7>(out, upper, lower, count, noiseRow, column, bias);
    }
}

// The spreading in spreadRow below, eight source pixels at a time: each
// lane's pixel and its right neighbour give the four target pixels between
// them, which a transpose within each half puts in order. Gives how many
// source pixels it spread; the last one needs its neighbour, so it stops
// short of it. It pays: a 640 × 440 frame from its rendered size takes
// 0.060 ms, 0.070 ms spreading one source pixel a step (processor time,
// RasterLoopsBench).
__attribute__((target("avx2"))) int spreadAvx2(quint32* spread, const quint32* dimmed, int width)
{
    const __m256i ones = _mm256_set1_epi32(-1);
    int x = 0;
    for (; x + 9 <= width; x += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dimmed + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dimmed + x + 1));
        const __m256i middle = _mm256_avg_epu8(a, b);
        const __m256i nearA = _mm256_avg_epu8(a, middle);
        const __m256i nearB = _mm256_avg_epu8(b, middle);
        const __m256i first = _mm256_xor_si256(_mm256_avg_epu8(a, nearA), ones);
        const __m256i second = _mm256_xor_si256(_mm256_avg_epu8(middle, nearA), ones);
        const __m256i third = _mm256_xor_si256(_mm256_avg_epu8(middle, nearB), ones);
        const __m256i fourth = _mm256_xor_si256(_mm256_avg_epu8(b, nearB), ones);
        // Per half: pairs 0 and 1, then 2 and 3, as first, second, ...
        const __m256i low = _mm256_unpacklo_epi32(first, second);
        const __m256i lowEnd = _mm256_unpacklo_epi32(third, fourth);
        const __m256i high = _mm256_unpackhi_epi32(first, second);
        const __m256i highEnd = _mm256_unpackhi_epi32(third, fourth);
        const __m256i pair0 = _mm256_unpacklo_epi64(low, lowEnd);
        const __m256i pair1 = _mm256_unpackhi_epi64(low, lowEnd);
        const __m256i pair2 = _mm256_unpacklo_epi64(high, highEnd);
        const __m256i pair3 = _mm256_unpackhi_epi64(high, highEnd);
        auto* out = reinterpret_cast<__m256i*>(spread + 4 * x + 2);
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(pair0, pair1, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(pair2, pair3, 0x20));
        _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(pair0, pair1, 0x31));
        _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(pair2, pair3, 0x31));
    }
    return x;
}

} // namespace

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
        out[size_t(i)] = {first, second, quint32(std::lround((position - first) * 256)) & 0x1ffu};
    }
}

// The wide twin pays: with the spreading portable a 640 × 440 frame from its
// rendered size takes 0.11 ms, 0.06–0.08 ms with it wide (processor time,
// RasterLoopsBench).
void SoftImage::spreadRow(const QImage& image, int row, quint32 keep, std::vector<quint32>& out)
{
    const int width = image.width();
    const quint32* source = reinterpret_cast<const quint32*>(image.constScanLine(row));
    quint32* dimmed = m_dimmed.data();
    const int wide = WideLoops::enabled() ? width : 0;
    int x = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i factor = _mm_set1_epi16(short(keep));
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    for (; x + 4 <= wide; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), factor), 8);
        const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), factor), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dimmed + x), _mm_or_si128(_mm_packus_epi16(low, high), opaque));
    }
    for (; x < width; ++x) {
        dimmed[x] = PackedPixel::mix(source[x], 0, keep, 0) | 0xff000000u;
    }
    // Pixel centres map onto pixel centres: between two source pixels lie
    // four target pixels at 1/8, 3/8, 5/8 and 7/8 of the way, found by
    // halving; the two outer target pixels at each end repeat the border.
    // Stored inverted for blendEighths.
    quint32* spread = out.data();
    spread[0] = spread[1] = ~dimmed[0];
    x = WideLoops::avx2() ? spreadAvx2(spread, dimmed, width) : 0;
    const __m128i ones = _mm_set1_epi32(-1);
    for (; x + 1 < wide; ++x) {
        // Lanes: a, b, then the halves and quarters between them.
        const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dimmed + x));
        const __m128i middle = _mm_avg_epu8(pair, _mm_shuffle_epi32(pair, _MM_SHUFFLE(0, 0, 0, 1)));
        const __m128i quarters = _mm_avg_epu8(pair, middle);
        const __m128i outer = _mm_shuffle_epi32(_mm_unpacklo_epi32(pair, middle), _MM_SHUFFLE(2, 1, 1, 0));
        const __m128i inner = _mm_shuffle_epi32(quarters, _MM_SHUFFLE(1, 1, 0, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(spread + 4 * x + 2),
                         _mm_xor_si128(_mm_avg_epu8(outer, inner), ones));
    }
    for (; x + 1 < width; ++x) {
        const quint32 a = dimmed[x];
        const quint32 b = dimmed[x + 1];
        const quint32 middle = PackedPixel::averageUp(a, b);
        const quint32 nearA = PackedPixel::averageUp(a, middle);
        const quint32 nearB = PackedPixel::averageUp(b, middle);
        quint32* four = spread + 4 * x + 2;
        four[0] = ~PackedPixel::averageUp(a, nearA);
        four[1] = ~PackedPixel::averageUp(middle, nearA);
        four[2] = ~PackedPixel::averageUp(middle, nearB);
        four[3] = ~PackedPixel::averageUp(b, nearB);
    }
    spread[4 * width - 2] = spread[4 * width - 1] = ~dimmed[width - 1];
}

void SoftImage::scaleByFour(const QImage& image, double dim, const QRegion& parts, quint32* origin, qsizetype stride)
{
    static_assert(scaleDown == 4);
    const int height = image.height();
    const quint32 keep = quint32(std::lround((1 - std::clamp(dim, 0.0, 1.0)) * 256));
    m_dimmed.resize(size_t(image.width()));
    m_upper.resize(4 * size_t(image.width()));
    m_lower.resize(m_upper.size());
    m_upperRow = -1;
    m_lowerRow = -1;
    const NoiseField& field = noise();
    const auto spread = [&](int row, std::vector<quint32>& out) { spreadRow(image, row, keep, out); };
    // A region's rectangles come in bands of one height, left to right.
    for (auto band = parts.begin(); band != parts.end();) {
        auto end = band;
        while (end != parts.end() && end->top() == band->top()) {
            ++end;
        }
        for (int y = band->top(); y <= band->bottom(); ++y) {
            // As across a row: four target rows between two source rows, the
            // two outer ones at each end repeating the border.
            int first = 0;
            int second = 0;
            int eighths = 1;
            if (y >= 4 * height - 2) {
                first = second = height - 1;
            } else if (y >= 2) {
                first = (y - 2) / 4;
                second = first + 1;
                eighths = 2 * ((y - 2) % 4) + 1;
            }
            keepRows(first, second, spread);
            const quint32* noiseRow = field.values.data() + (y & (noiseSide - 1)) * noiseStride;
            for (auto part = band; part != end; ++part) {
                blendEighths(eighths, origin + y * stride + part->left(), m_upper.data() + part->left(),
                             m_lower.data() + part->left(), part->width(), noiseRow, part->left(), field.bias);
            }
        }
        band = end;
    }
}

void SoftImage::scale(const QImage& image, const QSize& size, double dim, const QRegion& parts, quint32* origin,
                      qsizetype stride)
{
    if (image.size() == renderedSize(size)) {
        scaleByFour(image, dim, parts, origin, stride);
        return;
    }
    for (const QRect& part : parts) {
        scaleAny(image, size, dim, part, origin, stride);
    }
}

void SoftImage::scaleAny(const QImage& image, const QSize& size, double dim, const QRect& part, quint32* origin,
                         qsizetype stride)
{
    taps(m_columns, image.width(), size.width());
    taps(m_rows, image.height(), size.height());
    // The dim scales the horizontal weights, so it costs nothing per pixel.
    const quint32 keep = quint32(std::lround((1 - std::clamp(dim, 0.0, 1.0)) * 256));
    for (Tap& tap : m_columns) {
        tap.firstShare = ((256 - tap.weight) * keep) >> 8;
        tap.secondShare = (tap.weight * keep) >> 8;
    }
    const int left = part.left();
    const int width = part.width();
    m_upper.resize(size_t(width));
    m_lower.resize(size_t(width));
    m_upperRow = -1;
    m_lowerRow = -1;
    const NoiseField& field = noise();

    const auto scaleRow = [&](int row, std::vector<quint32>& out) {
        const quint32* source = reinterpret_cast<const quint32*>(image.constScanLine(row));
        const Tap* tap = m_columns.data() + left;
        for (int x = 0; x < width; ++x) {
            out[size_t(x)] =
                PackedPixel::mix(source[tap[x].first], source[tap[x].second], tap[x].firstShare, tap[x].secondShare);
        }
    };
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const Tap& tap = m_rows[size_t(y)];
        keepRows(tap.first, tap.second, scaleRow);
        blendRows(origin + y * stride + left, m_upper.data(), m_lower.data(), width, tap.weight,
                  field.values.data() + (y & (noiseSide - 1)) * noiseStride, left, field.bias);
    }
}

void SoftImage::drawScaledUp(QPainter& painter, const QSize& size, const QImage& image, double dim)
{
    if (size.isEmpty() || image.isNull() || image.depth() != 32) {
        return;
    }
    if (const auto target = RasterTarget::of(painter, size)) {
        drawScaledUp(*target, size, image, dim);
        return;
    }
    if (m_scaled.size() != size) {
        static ImageAllocation allocation(vtRaster, "a soft image scaled up");
        m_scaled = QImage(size, QImage::Format_RGB32);
        if (!allocation.holds(m_scaled, size)) {
            return;
        }
    }
    scale(image, size, dim, QRegion(QRect(QPoint(0, 0), size)), reinterpret_cast<quint32*>(m_scaled.bits()),
          m_scaled.bytesPerLine() / 4);
    painter.drawImage(QPoint(0, 0), m_scaled);
}

void SoftImage::drawScaledUp(const RasterTarget& target, const QSize& size, const QImage& image, double dim)
{
    if (size.isEmpty() || image.isNull() || image.depth() != 32) {
        return;
    }
    const qsizetype stride = target.image->bytesPerLine() / 4;
    quint32* origin = reinterpret_cast<quint32*>(target.image->bits()) + target.offset.y() * stride + target.offset.x();
    scale(image, size, dim, target.region.translated(-target.offset) & QRect(QPoint(0, 0), size), origin, stride);
}

} // namespace vt
