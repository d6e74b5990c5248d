#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <vector>

class QPainter;

namespace vt {

struct RasterTarget;

// A premultiplied picture kept between a window's frames and laid over each
// of them: what stands still in the window, or the lyric column. It knows
// which of its tiles hold ink, so that a frame clears, fades and lays only
// those: most of such a picture is clear between its parts.
//
// Whoever paints into the image says where, by marking its ink afterwards;
// a tile left unmarked is taken to be clear.
class KeptLayer {
public:
    static constexpr int tileWidth = 32;
    static constexpr int tileHeight = 8;

    // Gives the layer `size` points at `scale`; true when it was made anew
    // (clear, and all of it to be painted).
    bool fit(QSize size, qreal scale);
    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }
    QSize size() const { return m_size; }
    qreal scale() const { return m_image.devicePixelRatio(); }
    // The device pixels that cover `area` (points).
    QRect pixelsOf(const QRect& area) const;

    // Clears `area` (points) before it is painted again. At a whole pixel
    // ratio only the inked tiles' pixels are written; between whole pixels
    // the painter decides which pixels a part covers, as it does for the
    // paint that follows.
    void clear(const QRegion& area);
    // Looks again at which tiles under `area` (points) hold ink, after it
    // was painted.
    void markInk(const QRegion& area);
    // The same for `pixels` (device pixels), cleared and then painted only
    // within `painted` (device pixels): a tile inside `pixels` that none of
    // `painted` reaches is clear without looking at it.
    void markInk(const QRect& pixels, const std::vector<QRect>& painted);
    // Calls `dim(run)` for each run of inked tiles across each band of
    // tiles `pixels` (device pixels) touches, cut to `pixels`: a change that
    // only takes ink away. The tiles of each run it says it changed are
    // looked at again.
    template <class Dim>
    void dimInk(const QRect& pixels, Dim&& dim);
    // Whether any tile holds ink, and which do (device pixels).
    bool inked() const { return m_inkedTiles > 0; }
    QRegion ink() const;

    // Lays the inked tiles over a backing store's pixels, the layer's origin
    // at the target's offset plus `at` (points at one pixel per point).
    void lay(const RasterTarget& target, QPoint at) const;
    // Draws the layer through a painter, its origin at `at` (points).
    void draw(QPainter& painter, QPoint at) const;
    // Draws `area` (points) of the layer at the same place.
    void drawPart(QPainter& painter, const QRect& area) const;

private:
    QSize tiles() const
    {
        return {(m_image.width() + tileWidth - 1) / tileWidth, (m_image.height() + tileHeight - 1) / tileHeight};
    }
    QRect tile(int column, int row) const;
    bool tileInked(int column, int row) const;
    void setTile(int column, int row, bool inked);
    void setFlag(quint8& flag, bool inked);
    // Calls `use(run)` for each run of inked tiles across each band of tiles
    // `pixels` touches, cut to `pixels`.
    template <class Use>
    void forEachInkedRun(const QRect& pixels, Use&& use) const;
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

template <class Use>
void KeptLayer::forEachInkedRun(const QRect& pixels, Use&& use) const
{
    const QRect area = pixels.intersected(m_image.rect());
    if (area.isEmpty() || m_inkedTiles == 0) {
        return;
    }
    const int across = tiles().width();
    const int last = area.right() / tileWidth;
    for (int row = area.top() / tileHeight; row <= area.bottom() / tileHeight; ++row) {
        const quint8* flags = m_ink.data() + size_t(row) * size_t(across);
        for (int column = area.left() / tileWidth; column <= last;) {
            if (!flags[column]) {
                ++column;
                continue;
            }
            const int first = column;
            while (column <= last && flags[column]) {
                ++column;
            }
            use(tile(first, row).united(tile(column - 1, row)).intersected(area));
        }
    }
}

template <class Dim>
void KeptLayer::dimInk(const QRect& pixels, Dim&& dim)
{
    std::vector<QRect> dimmed;
    forEachInkedRun(pixels, [&](const QRect& run) {
        if (dim(run)) {
            dimmed.push_back(run);
        }
    });
    // The change may have taken all of a tile's ink away.
    for (const QRect& run : dimmed) {
        const int row = run.top() / tileHeight;
        for (int column = run.left() / tileWidth; column <= run.right() / tileWidth; ++column) {
            setTile(column, row, tileInked(column, row));
        }
    }
}

} // namespace vt
