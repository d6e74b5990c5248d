/*
 * Blurs a 32-bit image in place with a Gaussian, first along every row and then along every
 * column, which equals a two-dimensional blur up to rounding. The constructor prepares integer
 * weights that add up to 65536, and blurLine() applies them to one line at a time. Its scratch
 * lines are members reused between calls, so one object must not blur on two threads at once.
 */
#include "GaussianBlur.h"

#include <algorithm>
#include <cmath>

namespace vt {

GaussianBlur::GaussianBlur(double deviation)
{
    const double sigma = std::max(deviation, 0.0);
    // Three deviations on each side: 12 gives a reach of 36 and 37 stored weights. A deviation of
    // 0 gives reach 0, for which apply() leaves the image alone.
    m_reach = int(std::ceil(sigma * 3));
    std::vector<double> exact(size_t(m_reach) + 1);
    double total = 0;
    for (int i = 0; i <= m_reach; ++i) {
        exact[size_t(i)] = sigma > 0 ? std::exp(-(i * i) / (2 * sigma * sigma)) : 1;
        // Only one half of the symmetric curve is stored, so every weight but the centre counts
        // twice.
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
    // For a pixel 0xAARRGGBB this takes blue and red; shifted right by 8 first, it takes green and
    // alpha.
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
    // Copying the line first lets results overwrite the pixels while their neighbours still read
    // the old values. With 128 pixels and reach 36, entries 0 to 35 repeat the first pixel and 164
    // to 199 the last.
    for (int i = 0; i < int(padded); ++i) {
        const quint32 pixel = first[size_t(std::clamp(i - m_reach, 0, count - 1)) * size_t(stride)];
        m_even[size_t(i)] = spread(pixel);
        m_odd[size_t(i)] = spread(pixel >> 8);
    }
    const quint64* even = m_even.data() + m_reach;
    const quint64* odd = m_odd.data() + m_reach;
    // Adds one half to each lane, so the shift rounds to nearest. A lane reaches at most 255 ×
    // 65536 + 32768, below 2^24, and cannot spill into the other.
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

} // namespace vt
