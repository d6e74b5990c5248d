#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <vector>

class QPainter;

namespace vt {

struct RasterTarget;

// A premultiplied picture of what stands still in a window, kept between
// its frames and laid over each of them. It knows which of its tiles hold
// ink, so that a frame lays only those: most of a window's still content is
// clear between its parts.
class KeptLayer {
public:
    // Gives the layer `size` points at `scale`; true when it was made anew
    // (clear, and all of it to be painted).
    bool fit(QSize size, qreal scale);
    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }
    QSize size() const { return m_size; }

    // Clears `area` (points) before it is painted again.
    void clear(const QRegion& area);
    // Looks again at which tiles under `area` (points) hold ink, after it
    // was painted.
    void markInk(const QRegion& area);
    // Whether any tile holds ink.
    bool inked() const { return m_inkedTiles > 0; }

    // Lays the inked tiles over a backing store's pixels, the layer's origin
    // at the target's offset plus `at` (points at one pixel per point).
    void lay(const RasterTarget& target, QPoint at) const;
    // Draws the layer through a painter, its origin at `at` (points).
    void draw(QPainter& painter, QPoint at) const;

private:
    static constexpr int tileWidth = 32;
    static constexpr int tileHeight = 8;

    // The device pixels that cover `area` (points).
    QRect pixelsOf(const QRect& area) const;
    QSize tiles() const
    {
        return {(m_image.width() + tileWidth - 1) / tileWidth, (m_image.height() + tileHeight - 1) / tileHeight};
    }
    QRect tile(int column, int row) const;
    bool tileInked(int column, int row) const;
    // The runs of inked tiles across each band of tiles, as device pixels.
    const std::vector<QRect>& runs() const;

    QImage m_image;
    QSize m_size;
    std::vector<quint8> m_ink;
    int m_inkedTiles = 0;
    // Worked out again only after the ink changed: a frame lays the same
    // runs as the last one.
    mutable std::vector<QRect> m_runs;
    mutable bool m_runsStale = true;
};

} // namespace vt
