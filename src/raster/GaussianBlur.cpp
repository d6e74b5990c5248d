#include "GaussianBlur.h"

#include "WideLoops.h"

#include "core/Logging.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vt {

GaussianBlur::GaussianBlur(double deviation)
{
    const double sigma = std::max(deviation, 0.0);
    m_reach = int(std::ceil(sigma * 3));
    std::vector<double> exact(size_t(m_reach) + 1);
    double total = 0;
    for (int i = 0; i <= m_reach; ++i) {
        exact[size_t(i)] = sigma > 0 ? std::exp(-(i * i) / (2 * sigma * sigma)) : 1;
        total += i == 0 ? exact[size_t(i)] : 2 * exact[size_t(i)];
    }
    m_weights.resize(exact.size());
    quint32 sum = 0;
    for (int i = m_reach; i >= 1; --i) {
        m_weights[size_t(i)] = quint32(std::lround(exact[size_t(i)] / total * 65536));
        sum += 2 * m_weights[size_t(i)];
    }
    // The centre takes the rounding, so a flat picture stays exactly flat.
    m_weights[0] = 65536 - sum;
    // Signed 16-bit halves: the centre in two parts, the sides as they are.
    constexpr quint32 largest = 32767;
    const quint32 centre = m_weights[0];
    if (m_reach > 0 && centre <= 2 * largest && m_weights[1] <= largest) {
        const quint32 high = centre > largest ? largest : 0;
        m_centrePair = qint32(((high << 16) | (centre - high)));
        for (int k = 1; k <= m_reach; k += 2) {
            const quint32 next = k + 1 <= m_reach ? m_weights[size_t(k) + 1] : 0;
            m_sidePairs.push_back(qint32((next << 16) | m_weights[size_t(k)]));
        }
    }
}

void GaussianBlur::apply(QImage& image)
{
    if (image.isNull() || m_reach == 0) {
        return;
    }
    if (image.depth() != 32) {
        qCDebug(vtRaster) << "blur left an image of" << image.depth() << "bits per pixel as it was";
        return;
    }
    const int width = image.width();
    const int height = image.height();
    const int stride = int(image.bytesPerLine() / 4);
    quint32* bits = reinterpret_cast<quint32*>(image.bits());
    // The wide passes take four pixels a step, and pay: a lyric row of
    // 560 × 60 at a deviation of 3 takes 0.21 ms, 0.33 ms two pixels a step
    // and 0.74 ms portable; a cover of 128 × 128 at 1.5 takes 0.07 ms, 0.10 ms
    // and 0.26 ms (processor time, RasterLoopsBench).
    if (WideLoops::avx2() && width >= 4 && !m_sidePairs.empty()) {
        applyAvx2(bits, width, height, stride);
        return;
    }
    for (int y = 0; y < height; ++y) {
        blurLine(bits + size_t(y) * size_t(stride), width, 1);
    }
    for (int x = 0; x < width; ++x) {
        blurLine(bits + x, height, stride);
    }
}

namespace {

// Two 8-bit channels 16 bits apart, moved 32 bits apart so that each can sum
// weighted values without reaching the other.
inline quint64 spread(quint32 pair)
{
    return quint64(pair & 0xffu) | (quint64(pair & 0xff0000u) << 16);
}

inline quint32 gather(quint64 lanes)
{
    return quint32(lanes & 0xffu) | (quint32((lanes >> 32) & 0xffu) << 16);
}

} // namespace

void GaussianBlur::blurLine(quint32* first, int count, int stride)
{
    // The line with `reach` clamped pixels on each side.
    const size_t padded = size_t(count) + 2 * size_t(m_reach);
    if (m_even.size() < padded) {
        m_even.resize(padded);
        m_odd.resize(padded);
    }
    for (int i = 0; i < int(padded); ++i) {
        const quint32 pixel = first[size_t(std::clamp(i - m_reach, 0, count - 1)) * size_t(stride)];
        m_even[size_t(i)] = spread(pixel);
        m_odd[size_t(i)] = spread(pixel >> 8);
    }
    const quint64* even = m_even.data() + m_reach;
    const quint64* odd = m_odd.data() + m_reach;
    const quint64 half = (quint64(1) << 15) | (quint64(1) << 47);
    for (int i = 0; i < count; ++i) {
        quint64 sumEven = even[i] * m_weights[0];
        quint64 sumOdd = odd[i] * m_weights[0];
        for (int k = 1; k <= m_reach; ++k) {
            const quint64 w = m_weights[size_t(k)];
            sumEven += (even[i - k] + even[i + k]) * w;
            sumOdd += (odd[i - k] + odd[i + k]) * w;
        }
        first[size_t(i) * size_t(stride)] = gather((sumEven + half) >> 16) | (gather((sumOdd + half) >> 16) << 8);
    }
}

namespace {

// Four pixels at `pixels`, a channel a 16-bit word.
__attribute__((target("avx2"))) inline __m256i widened(const quint32* pixels)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)));
}

// The blurred four pixels at `at(0)`, whose neighbours `at(k)` and `at(-k)`
// lie k taps away: each pair of taps' two sums of opposite neighbours is
// weighed in one multiply-and-add, then rounded back to bytes as blurLine
// rounds, (sum + 1/2) >> 16.
template <class At>
__attribute__((target("avx2"))) inline __m128i blurredFour(const At& at, int reach, qint32 centrePair,
                                                           const std::vector<qint32>& sidePairs)
{
    const __m256i centre = widened(at(0));
    const __m256i centreWeights = _mm256_set1_epi32(centrePair);
    // Per 128-bit half: the low words are the half's first pixel, the high
    // ones its second.
    __m256i first = _mm256_madd_epi16(_mm256_unpacklo_epi16(centre, centre), centreWeights);
    __m256i second = _mm256_madd_epi16(_mm256_unpackhi_epi16(centre, centre), centreWeights);
    for (int k = 1, pair = 0; k <= reach; k += 2, ++pair) {
        const __m256i near = _mm256_add_epi16(widened(at(-k)), widened(at(k)));
        const __m256i far =
            k + 1 <= reach ? _mm256_add_epi16(widened(at(-k - 1)), widened(at(k + 1))) : _mm256_setzero_si256();
        const __m256i weights = _mm256_set1_epi32(sidePairs[size_t(pair)]);
        first = _mm256_add_epi32(first, _mm256_madd_epi16(_mm256_unpacklo_epi16(near, far), weights));
        second = _mm256_add_epi32(second, _mm256_madd_epi16(_mm256_unpackhi_epi16(near, far), weights));
    }
    const __m256i half = _mm256_set1_epi32(1 << 15);
    const __m256i words = _mm256_packus_epi32(_mm256_srli_epi32(_mm256_add_epi32(first, half), 16),
                                              _mm256_srli_epi32(_mm256_add_epi32(second, half), 16));
    const __m256i bytes = _mm256_packus_epi16(words, words);
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0)));
}

} // namespace

__attribute__((target("avx2"))) void GaussianBlur::applyAvx2(quint32* bits, int width, int height, int stride)
{
    const int reach = m_reach;
    // Across: each row copied once with `reach` clamped pixels on each side,
    // then four pixels a step; the last step goes back over pixels already
    // done, which come out the same.
    m_paddedRow.resize(size_t(width) + 2 * size_t(reach));
    for (int y = 0; y < height; ++y) {
        quint32* row = bits + size_t(y) * size_t(stride);
        for (int i = 0; i < width + 2 * reach; ++i) {
            m_paddedRow[size_t(i)] = row[std::clamp(i - reach, 0, width - 1)];
        }
        const quint32* centre = m_paddedRow.data() + reach;
        for (int x = 0; x < width; x += 4) {
            const int from = std::min(x, width - 4);
            const quint32* here = centre + from;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + from),
                             blurredFour([here](int k) { return here + k; }, reach, m_centrePair, m_sidePairs));
        }
    }
    // Down: from a copy of the rows blurred across, each source row clamped
    // at the top and bottom.
    m_rows.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        std::memcpy(m_rows.data() + size_t(y) * size_t(width), bits + size_t(y) * size_t(stride), size_t(width) * 4);
    }
    for (int y = 0; y < height; ++y) {
        quint32* row = bits + size_t(y) * size_t(stride);
        for (int x = 0; x < width; x += 4) {
            const int from = std::min(x, width - 4);
            const auto at = [&](int k) {
                return m_rows.data() + size_t(std::clamp(y + k, 0, height - 1)) * size_t(width) + from;
            };
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + from), blurredFour(at, reach, m_centrePair, m_sidePairs));
        }
    }
}

} // namespace vt
