#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QSize>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace vt {

struct RasterTarget;

// The lyric column painted into an image kept between paints: what changed
// is marked stale and painted again, the rest is copied. It knows which of
// its tiles hold ink, so that a paint lays only those into a backing store:
// most of the column is clear between and beside its lines.
class LyricLayer {
public:
    // The column the layer shows: its size in points, its pixel ratio, and
    // the inner stop of its edge fade (none: too short to show anything).
    struct Column {
        QSize size;
        qreal scale = 1;
        std::optional<qreal> fadeStop;
    };
    // Paints the column's rows into `dirty` (points) of a cleared image and
    // gives where they may have painted (points): never less than they did.
    using Rows = std::function<std::vector<QRectF>(QPainter& painter, const QRect& dirty)>;

    void invalidate(const QRegion& area) { m_stale |= area; }
    // What a frame marks stale: all of the column while it moves as a whole
    // and once more when it stops, else what moved on its own in this frame
    // and the last.
    QRegion moved(bool whole, const QRegion& moving, const QRect& all);
    // Paints the stale parts of `area` into the kept image.
    void refresh(const Column& column, const QRect& area, const Rows& rows);
    qreal scale() const { return m_layer.devicePixelRatio(); }
    // Lays the kept image's inked tiles over a backing store's pixels.
    void lay(const RasterTarget& target) const;
    // Draws `area` of the kept image.
    void draw(QPainter& target, const Column& column, const QRect& area) const;
    // Paints `area` afresh into an image of its own and draws it, leaving
    // the kept image as it is.
    void paintFresh(QPainter& target, const Column& column, const QRect& area, const Rows& rows);

private:
    static constexpr int inkTileWidth = 32;
    static constexpr int inkTileHeight = 8;

    // Gives an image the column's size; true when it was made anew.
    static bool fit(QImage& image, const Column& column);
    // Paints `dirty` of an image as the column stands; false when the column
    // is too short to show anything. With `ink`, the image is the layer and
    // only its inked tiles are cleared, faded and searched.
    static bool render(QImage& image, const Column& column, const QRect& dirty, const Rows& rows,
                       LyricLayer* ink = nullptr);
    static void draw(QPainter& target, const QImage& image, const Column& column, const QRect& area);
    // Marks which of the tiles that `pixels` touches hold ink. A tile within
    // `pixels` that none of `painted` reaches was cleared and left clear.
    void markInk(const QRect& pixels, const std::vector<QRect>& painted);
    // Clears the inked tiles' pixels within `pixels`; the others are clear.
    void clearInked(const QRect& pixels);
    // Fades the inked tiles' pixels within `pixels`, and looks again at
    // those it dimmed.
    void fadeInked(const QRect& pixels, qreal stop, qreal height);
    // Calls `use(rect)` for each run of inked tiles across each band of
    // tiles `pixels` touches, cut to `pixels`.
    template <class Use>
    void forEachInkedRun(const QRect& pixels, Use&& use) const;
    // The tile's pixels, within the layer.
    QRect tile(int column, int row) const;
    // Whether the tile holds any ink.
    bool tileInked(int column, int row) const;
    // The tiles across and down.
    QSize inkTiles() const
    {
        return {(m_layer.width() + inkTileWidth - 1) / inkTileWidth,
                (m_layer.height() + inkTileHeight - 1) / inkTileHeight};
    }

    QImage m_layer;
    QRegion m_stale;
    // Which tiles of the layer hold any ink.
    std::vector<quint8> m_ink;
    // paintFresh's own image.
    QImage m_scratch;
    // What the last frame moved, painted once more when it stops.
    bool m_movedAsAWhole = false;
    QRegion m_movedOnTheirOwn;
};

} // namespace vt
