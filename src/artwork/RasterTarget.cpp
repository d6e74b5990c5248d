/*
 * Gives direct access to the pixels of a QImage being painted, and composites premultiplied
 * pictures into them without going through QPainter. The two factories check that writing straight
 * to memory would match what the painter would do, and return nothing otherwise, so a caller needs
 * another way to draw. A target holds the image, the offset of the content's origin in it and the
 * region that may be written, in image pixels; the two drawing methods stay within that region.
 */
#include "RasterTarget.h"

#include "PackedPixel.h"

#include <QPaintEngine>
#include <QPainter>

namespace vt {

namespace {

bool writable(const QImage& image)
{
    const QImage::Format format = image.format();
    // A shared image would detach under the engine, which keeps drawing into
    // the old pixels.
    return image.isDetached()
        && (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied
            || format == QImage::Format_ARGB32);
}

} // namespace

std::optional<RasterTarget> RasterTarget::of(QPainter& painter, const QSize& size)
{
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    const QTransform transform = painter.deviceTransform();
    // The pixel loops know only whole-pixel placement and plain source-over, so a scale, clip,
    // opacity or other blend mode is refused. The device type check also makes the cast to QImage
    // below valid.
    if (!device || device->devType() != QInternal::Image || transform.type() > QTransform::TxTranslate
        || painter.hasClipping() || painter.opacity() != 1
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return std::nullopt;
    }
    auto* image = static_cast<QImage*>(device);
    if (!writable(*image)) {
        return std::nullopt;
    }
    RasterTarget target;
    target.image = image;
    target.offset = QPoint(qRound(transform.dx()), qRound(transform.dy()));
    target.region = QRegion(QRect(target.offset, size).intersected(image->rect()));
    // An empty system clip means no clip, not that nothing may be painted, so it must not be
    // intersected.
    if (const QRegion system = engine->systemClip(); !system.isEmpty()) {
        target.region &= system;
    }
    return target;
}

std::optional<RasterTarget> RasterTarget::onto(QPaintDevice* device, QPoint offset, const QRegion& region,
                                               const QSize& size)
{
    if (!device || device->devType() != QInternal::Image) {
        return std::nullopt;
    }
    auto* image = static_cast<QImage*>(device);
    if (!writable(*image) || image->format() == QImage::Format_ARGB32 || image->devicePixelRatio() != 1) {
        return std::nullopt;
    }
    RasterTarget target;
    target.image = image;
    // The device's origin lies at `offset` in the widget.
    target.offset = -offset;
    // The region arrives in widget coordinates. With an offset of (10, 20), widget pixel (15, 25)
    // lands on image pixel (5, 5).
    target.region = (region & QRect(QPoint(0, 0), size)).translated(target.offset) & image->rect();
    return target;
}

// Both pictures are read at the same row and column, so `over` must be at least as large as
// `erase`.
void RasterTarget::cutAndLay(QPoint at, const QImage& erase, const QImage& over) const
{
    for (const QRect& part : region& QRect(at, erase.size())) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            quint32* out = pixel(part.left(), y);
            const auto* cut =
                reinterpret_cast<const quint32*>(erase.constScanLine(y - at.y())) + (part.left() - at.x());
            const auto* lay = reinterpret_cast<const quint32*>(over.constScanLine(y - at.y())) + (part.left() - at.x());
            for (int x = 0; x < part.width(); ++x) {
                // A cut alpha of 255 leaves a factor of 0, so only the laid pixel remains; a cut
                // alpha of 0 keeps the old pixel whole.
                const quint32 kept = PackedPixel::scaled(out[x], 255 - qAlpha(cut[x]));
                out[x] = lay[x] + PackedPixel::scaled(kept, 255 - qAlpha(lay[x]));
            }
        }
    }
}

void RasterTarget::lay(QPoint at, const QImage& over) const
{
    for (const QRect& part : region& QRect(at, over.size())) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            quint32* out = pixel(part.left(), y);
            const auto* lay = reinterpret_cast<const quint32*>(over.constScanLine(y - at.y())) + (part.left() - at.x());
            for (int x = 0; x < part.width(); ++x) {
                // Most of a picture is clear, and much of the rest opaque.
                const quint32 alpha = qAlpha(lay[x]);
                if (alpha == 255) {
                    out[x] = lay[x];
                } else if (alpha != 0) {
                    // The laid colour is added unscaled, which is right only when it is already
                    // multiplied by its alpha.
                    out[x] = lay[x] + PackedPixel::scaled(out[x], 255 - alpha);
                }
            }
        }
    }
}

} // namespace vt
