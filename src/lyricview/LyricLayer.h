#pragma once

#include "raster/KeptLayer.h"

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

// The lyric column painted into a kept layer between paints: what changed
// is marked stale and painted again, the rest is copied.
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
    // With `pixels`, the image's pixels within `dirty`, a kept picture that
    // lands on whole pixels may be laid straight into them instead.
    using Rows = std::function<std::vector<QRectF>(QPainter& painter, const QRect& dirty, const RasterTarget* pixels)>;

    void invalidate(const QRegion& area) { m_stale |= area; }
    // What a frame marks stale: all of the column while it moves as a whole
    // and once more when it stops, else what moved on its own in this frame
    // and the last.
    QRegion moved(bool whole, const QRegion& moving, const QRect& all);
    // Whether the sung lines are laid over the layer, straight into the
    // window's pixels, rather than painted into it; a change marks `all`
    // stale.
    void setApart(bool apart, const QRect& all);
    bool apart() const { return m_apart; }
    // What the sung lines laid apart moved in this frame and the last, for
    // the window to repaint: nothing of it is in the layer.
    QRegion movedApart(const QRegion& moving);
    // Paints the stale parts of `area` into the kept image.
    void refresh(const Column& column, const QRect& area, const Rows& rows);
    qreal scale() const { return m_layer.scale(); }
    // Lays the kept image's inked tiles over a backing store's pixels.
    void lay(const RasterTarget& target) const;
    // Draws `area` of the kept image.
    void draw(QPainter& target, const Column& column, const QRect& area) const;
    // Paints `area` afresh into an image of its own and draws it, leaving
    // the kept image as it is.
    void paintFresh(QPainter& target, const Column& column, const QRect& area, const Rows& rows);

private:
    // `area` grown to points whose edges are whole pixels at `scale`, where
    // a few points are.
    static QRegion onWholePixels(const QRegion& area, qreal scale);
    // Gives an image the column's size; true when it was made anew.
    static bool fit(QImage& image, const Column& column);
    // Paints `dirty` of an image as the column stands; false when the column
    // is too short to show anything. With `kept`, the image is the kept
    // layer's, and only its inked tiles are cleared, faded and searched.
    static bool render(QImage& image, const Column& column, const QRect& dirty, const Rows& rows,
                       KeptLayer* kept = nullptr);
    static void draw(QPainter& target, const QImage& image, const Column& column, const QRect& area);

    KeptLayer m_layer;
    QRegion m_stale;
    // paintFresh's own image.
    QImage m_scratch;
    // What the last frame moved, painted once more when it stops.
    bool m_movedAsAWhole = false;
    QRegion m_movedOnTheirOwn;
    bool m_apart = false;
    QRegion m_movedApart;
};

} // namespace vt
