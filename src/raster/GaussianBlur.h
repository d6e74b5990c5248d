#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace vt {

// A separable Gaussian blur whose edges clamp: pixels past the border repeat
// the edge pixel, so a blurred picture keeps its colours up to its corners
// instead of fading into black. The kernel reaches three deviations; the
// scratch line is kept between calls, so blurring again allocates nothing.
class GaussianBlur {
public:
    explicit GaussianBlur(double deviation);

    // Blurs a 32-bit image (RGB32 or ARGB32 premultiplied) in place.
    void apply(QImage& image);

    int reach() const { return m_reach; }

private:
    void blurLine(quint32* first, int count, int stride);
    // Both passes four pixels at a time, two taps to a multiply-and-add of
    // sixteen channels, the same sums as blurLine's, where the wide loops
    // run.
    void applyAvx2(quint32* bits, int width, int height, int stride);

    int m_reach = 0;
    // Fixed-point weights, summing to 1 << 16, from the centre outward.
    std::vector<quint32> m_weights;
    // The wide passes' weights as 16-bit pairs for multiply-and-add: the
    // centre's split in two, then the side taps two by two (the last with
    // nothing where the reach is odd); empty where a weight does not fit.
    qint32 m_centrePair = 0;
    std::vector<qint32> m_sidePairs;
    // The current line, spread out to two channels per 64-bit word.
    std::vector<quint64> m_even;
    std::vector<quint64> m_odd;
    // The wide passes' copies: a row with its clamped ends, and the picture
    // between the passes.
    std::vector<quint32> m_paddedRow;
    std::vector<quint32> m_rows;
};

} // namespace vt
