#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSize>

#include <optional>
#include <vector>

class QPainter;

namespace vt {

// The pixels a painter paints on, for drawing straight into them where
// nothing stands between: a raster image device of 32-bit pixels, a
// transform that only translates, and no clip, opacity or blending beyond
// the widget's own region. Qt's painter blends span by span, row by row,
// and hands large spans to its thread pool; for soft images scaled up and
// for thin lines that costs far more than the pixels themselves.
struct RasterTarget {
    QImage* image = nullptr;
    // Where the painter's origin lies in the image.
    QPoint offset;
    // The image pixels that may be written.
    QRegion region;

    // For drawing over `size` from the painter's origin; none where the
    // painter's state or device asks for Qt's own drawing.
    static std::optional<RasterTarget> of(QPainter& painter, const QSize& size);
    // For a widget's paint event without a painter: `device` and `offset`
    // as QWidget::redirected() gives them, `region` the event's (widget
    // coordinates), `size` the widget's. None where the device is not an
    // opaque or premultiplied 32-bit image at one device pixel per pixel.
    static std::optional<RasterTarget> onto(QPaintDevice* device, QPoint offset, const QRegion& region,
                                            const QSize& size);

    // Lays two premultiplied tiles of one size at `at` (image coordinates),
    // within the region, as a painter does drawing `erase` in
    // DestinationOut and then `over` in SourceOver.
    void cutAndLay(QPoint at, const QImage& erase, const QImage& over) const;
    // Lays a premultiplied image at `at` within the region, as a painter
    // does drawing it in SourceOver.
    void lay(QPoint at, const QImage& over) const;
    // The same for the part `part` of the image (its own coordinates), which
    // lands at `at` plus the part's place.
    void lay(QPoint at, const QImage& over, const QRect& part) const;
    // The same for several parts that do not overlap, cut to the region
    // without a region's arithmetic for each.
    void lay(QPoint at, const QImage& over, const std::vector<QRect>& parts) const;

    // The image is unshared (of() and onto() make sure), so its pixels are
    // written without asking it to detach on every row.
    quint32* pixel(int x, int y) const
    {
        return reinterpret_cast<quint32*>(const_cast<uchar*>(image->constBits()) + y * image->bytesPerLine()) + x;
    }
};

// Draws `image` into `target`, or at `at`, as the painter's drawImage does.
// With smooth transforms on, Qt resamples an image even where it lands on
// whole device pixels at its own size, at several times the cost of a copy
// that gives the same pixels; there it is copied.
void drawImageAt(QPainter& painter, const QRectF& target, const QImage& image);
void drawImageAt(QPainter& painter, QPointF at, const QImage& image);

} // namespace vt
