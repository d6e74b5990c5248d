#include "GaussianBlur.h"

#include "WideLoops.h"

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
}

void GaussianBlur::apply(QImage& image)
{
    if (image.isNull() || image.depth() != 32 || m_reach == 0) {
        return;
    }
    const int width = image.width();
    const int height = image.height();
    const int stride = int(image.bytesPerLine() / 4);
    quint32* bits = reinterpret_cast<quint32*>(image.bits());
    // The wide passes take two pixels a step, and pay: a lyric row of
    // 560 × 60 at a deviation of 3 takes 0.64 ms, 1.1 ms portable; a cover of
    // 128 × 128 at 1.5 takes 0.18 ms, 0.42 ms portable (processor time,
    // RasterLoopsBench).
    if (WideLoops::avx2() && width >= 2) {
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

// Two pixels' channels, one per 32-bit lane, weighted and rounded back to
// bytes: (sum + 1/2) >> 16, as blurLine rounds.
__attribute__((target("avx2"))) inline __m128i roundedPair(__m256i sum)
{
    const __m256i rounded = _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(1 << 15)), 16);
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(rounded), _mm256_extracti128_si256(rounded, 1));
    return _mm_packus_epi16(words, words);
}

// Two pixels at `pixels`, a channel a lane.
__attribute__((target("avx2"))) inline __m256i widened(const quint32* pixels)
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels)));
}

// Two pixels already widened, a channel a word.
__attribute__((target("avx2"))) inline __m256i loaded(const quint32* channels)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(channels));
}

} // namespace

__attribute__((target("avx2"))) void GaussianBlur::applyAvx2(quint32* bits, int width, int height, int stride)
{
    const int reach = m_reach;
    const auto weight = [&](int k) { return int(m_weights[size_t(k)]); };
    // Across: each row's channels widened once, with `reach` clamped pixels
    // on each side, then two pixels a step; an odd last pixel steps back
    // over its neighbour, which comes out the same.
    m_channels.resize((size_t(width) + 2 * size_t(reach)) * 4);
    for (int y = 0; y < height; ++y) {
        quint32* row = bits + size_t(y) * size_t(stride);
        for (int i = 0; i < width + 2 * reach; ++i) {
            const quint32 pixel = row[std::clamp(i - reach, 0, width - 1)];
            for (int c = 0; c < 4; ++c) {
                m_channels[size_t(i) * 4 + size_t(c)] = (pixel >> (8 * c)) & 0xffu;
            }
        }
        const quint32* centre = m_channels.data() + size_t(reach) * 4;
        for (int x = 0; x < width; x += 2) {
            const int from = std::min(x, width - 2);
            const quint32* here = centre + size_t(from) * 4;
            __m256i sum = _mm256_mullo_epi32(loaded(here), _mm256_set1_epi32(weight(0)));
            for (int k = 1; k <= reach; ++k) {
                const __m256i pair = _mm256_add_epi32(loaded(here - 4 * k), loaded(here + 4 * k));
                sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(pair, _mm256_set1_epi32(weight(k))));
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + from), roundedPair(sum));
        }
    }
    // Down: from a copy of the rows blurred across, two columns a step, each
    // source row clamped at the top and bottom.
    m_rows.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        std::memcpy(m_rows.data() + size_t(y) * size_t(width), bits + size_t(y) * size_t(stride), size_t(width) * 4);
    }
    const auto source = [&](int y) { return m_rows.data() + size_t(std::clamp(y, 0, height - 1)) * size_t(width); };
    for (int y = 0; y < height; ++y) {
        quint32* row = bits + size_t(y) * size_t(stride);
        for (int x = 0; x < width; x += 2) {
            const int from = std::min(x, width - 2);
            __m256i sum = _mm256_mullo_epi32(widened(source(y) + from), _mm256_set1_epi32(weight(0)));
            for (int k = 1; k <= reach; ++k) {
                const __m256i pair = _mm256_add_epi32(widened(source(y - k) + from), widened(source(y + k) + from));
                sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(pair, _mm256_set1_epi32(weight(k))));
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + from), roundedPair(sum));
        }
    }
}

} // namespace vt
