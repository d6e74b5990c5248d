#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>

#include <vector>

class QPainter;

namespace vt {

struct RasterTarget;

// Soft content (the backgrounds) is rendered small and scaled up here. Our
// own bilinear scaling weighs each axis in 256 steps, where Qt's fast path
// uses 16 and leaves a faint grid across a smooth gradient; an image of
// renderedSize, scaled by exactly four, needs only eighths, found by a few
// byte averages per pixel. It also runs on the calling thread, where Qt
// hands a large scaled draw to its pool at a cost in processor time. A
// fixed dither noise of ±2 levels, added at full size, keeps slow dark
// gradients from banding. The scaled image is kept between frames, so a
// frame of the same size allocates nothing.
class SoftImage {
public:
    // Soft content is rendered at this fraction of the target's side.
    static constexpr int scaleDown = 4;
    // Amplitude of the dither noise, in units of full intensity.
    static constexpr double dithering = 0.008;

    // The rendered size for a target of `size`, at least 1 × 1.
    static QSize renderedSize(const QSize& size);

    // Scales a small 32-bit opaque image up over `size` and draws it from
    // the painter's origin, darkened by `dim` (0...1: black at that opacity
    // laid over it).
    void drawScaledUp(QPainter& painter, const QSize& size, const QImage& image, double dim = 0);
    // The same straight into a target's pixels, over `size` from its offset.
    void drawScaledUp(const RasterTarget& target, const QSize& size, const QImage& image, double dim = 0);

private:
    struct Tap {
        int first;
        int second;
        quint32 weight;
        // The column's weights of its two texels with the dim taken in.
        quint32 firstShare = 0;
        quint32 secondShare = 0;
    };
    // Writes the parts `parts` of the scaled image (target coordinates) at
    // `origin`, the place of the target's top left, rows `stride` apart.
    void scale(const QImage& image, const QSize& size, double dim, const QRegion& parts, quint32* origin,
               qsizetype stride);
    // The same for one part, from an image of any size.
    void scaleAny(const QImage& image, const QSize& size, double dim, const QRect& part, quint32* origin,
                  qsizetype stride);
    // The same for an image of renderedSize(size), exactly four times its
    // size with the overhang of the rounding up cut off: each source row is
    // spread once for all the parts beside each other.
    void scaleByFour(const QImage& image, double dim, const QRegion& parts, quint32* origin, qsizetype stride);
    // One source row, dimmed and spread over four times its width.
    void spreadRow(const QImage& image, int row, quint32 keep, std::vector<quint32>& out);
    static void taps(std::vector<Tap>& out, int source, int target);
    // Makes the upper and lower rows source rows `first` and `second`,
    // filling with `fill(row, out)` only those not already at hand.
    template <class Fill>
    void keepRows(int first, int second, Fill&& fill)
    {
        if (first != m_upperRow) {
            if (first == m_lowerRow) {
                std::swap(m_upper, m_lower);
                std::swap(m_upperRow, m_lowerRow);
            } else {
                fill(first, m_upper);
                m_upperRow = first;
            }
        }
        if (second != m_lowerRow) {
            fill(second, m_lower);
            m_lowerRow = second;
        }
    }

    QImage m_scaled;
    std::vector<Tap> m_columns;
    std::vector<Tap> m_rows;
    // One source row dimmed.
    std::vector<quint32> m_dimmed;
    // Two source rows scaled horizontally, and which source rows they are.
    std::vector<quint32> m_upper;
    std::vector<quint32> m_lower;
    int m_upperRow = -1;
    int m_lowerRow = -1;
};

} // namespace vt
