/*
 * Paints artwork as a rounded card or across a whole frame, with the brand placeholder when the
 * image is missing or null. Each widget's paintEvent calls its static paint with its own
 * ScaledArtwork; that sets the clip, then paintContent chooses between image and placeholder.
 * Callers that pass no cache get the image scaled during the draw. setImage leaves the cache
 * alone, because the new image's key makes the next paint scale again.
 */
#include "ArtworkView.h"

#include "CardShadowEffect.h"

#include "core/AppBrand.h"
#include "raster/RasterTarget.h"
#include "raster/SymbolImage.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vt {

namespace {

void paintImageFilling(QPainter& painter, const QRectF& frame, const QImage& image, ScaledArtwork* cache)
{
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF source = fillSourceRect(image.size(), frame.size());
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The cache works in device pixels: a 300 wide frame at ratio 2 asks for 600. A frame that
    // rounds to no pixels goes the uncached way.
    const QSize pixels = (frame.size() * ratio).toSize();
    if (!cache || pixels.isEmpty()) {
        painter.drawImage(frame, image, source);
        return;
    }
    // Scaled once to the frame's pixels, so mostly copied from then on.
    drawImageAt(painter, frame, cache->scaled(image, source, pixels));
}

void paintContent(QPainter& painter, const QRectF& frame, const std::optional<QImage>& image, ScaledArtwork* cache)
{
    if (image && !image->isNull()) {
        paintImageFilling(painter, frame, *image, cache);
    } else {
        BrandArtworkView::paint(painter, frame);
    }
}

} // namespace

const QImage& ScaledArtwork::scaled(const QImage& image, const QRectF& source, QSize pixels)
{
    // QImage gives changed contents a new cacheKey, so the key stands in for comparing pixels. One
    // entry is held, and the returned reference shows the new picture after a later call with
    // other arguments.
    if (image.cacheKey() != m_key || source != m_source || pixels != m_pixels) {
        m_key = image.cacheKey();
        m_source = source;
        m_pixels = pixels;
        // The crop grows outward to whole pixels, so its shape may differ slightly from the
        // target's; ignoring the aspect ratio makes the result exactly the requested size.
        m_image = image.copy(source.toAlignedRect())
                      .scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return m_image;
}

QRectF fillSourceRect(QSizeF image, QSizeF frame)
{
    // Guards the divisions below against a zero size; the whole image is returned instead.
    if (image.isEmpty() || frame.isEmpty()) {
        return QRectF(QPointF(0, 0), image);
    }
    // The larger ratio covers the frame on both axes. A 1600 by 900 image in a 300 square scales
    // by 1/3, so 900 by 900 is visible, starting at x = 350.
    const double scale = std::max(frame.width() / image.width(), frame.height() / image.height());
    const QSizeF visible = frame / scale;
    return QRectF((image.width() - visible.width()) / 2, (image.height() - visible.height()) / 2, visible.width(),
                  visible.height());
}

BrandArtworkView::BrandArtworkView(QWidget* parent) : Composited(parent)
{
    setAccessibleName(QStringLiteral("Artwork unavailable"));
}

double BrandArtworkView::glyphSize(QSizeF frame)
{
    return 0.38 * std::min(frame.width(), frame.height());
}

void BrandArtworkView::paint(QPainter& painter, const QRectF& frame)
{
    painter.fillRect(frame, AppBrand::electricBlue());
    SymbolImage::paint(painter, u"music.note", frame, glyphSize(frame.size()), AppBrand::iceBlue());
}

void BrandArtworkView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect());
}

ArtworkView::ArtworkView(QWidget* parent) : Composited(parent)
{
    addShadow(this);
}

void ArtworkView::setImage(const std::optional<QImage>& image)
{
    m_image = image;
    // A repaint alone would let the shadow effect copy its old picture, with the previous cover in
    // it.
    refreshShadow(this);
    update();
}

QRectF ArtworkView::cardRect(const QRectF& frame)
{
    const double side = std::min(frame.width(), frame.height());
    return QRectF(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
}

void ArtworkView::paint(QPainter& painter, const QRectF& frame, const std::optional<QImage>& image,
                        ScaledArtwork* cache)
{
    const QRectF card = cardRect(frame);
    if (card.isEmpty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath clip;
    clip.addRoundedRect(card, cornerRadius, cornerRadius);
    // Intersecting keeps a clip the caller has already set, and restore() below brings that clip
    // and the render hints back.
    painter.setClipPath(clip, Qt::IntersectClip);
    paintContent(painter, card, image, cache);
    painter.restore();
}

void ArtworkView::addShadow(QWidget* widget)
{
    // The widget takes ownership of the effect. The effect also needs the widget as its parent,
    // since invalidate() finds the card through it.
    widget->setGraphicsEffect(new CardShadowEffect(QColor(0, 0, 0, qRound(0.28 * 255)), 28, QPointF(0, 8), widget));
}

void ArtworkView::refreshShadow(QWidget* widget)
{
    // A widget without this kind of effect is left as it is.
    if (auto* shadow = qobject_cast<CardShadowEffect*>(widget->graphicsEffect())) {
        shadow->invalidate();
    }
}

void ArtworkView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_image, &m_scaled);
}

FullBleedArtwork::FullBleedArtwork(QWidget* parent) : Composited(parent)
{
}

void FullBleedArtwork::setImage(const std::optional<QImage>& image)
{
    m_image = image;
    update();
}

void FullBleedArtwork::paint(QPainter& painter, const QRectF& frame, const std::optional<QImage>& image,
                             ScaledArtwork* cache)
{
    painter.save();
    painter.setClipRect(frame, Qt::IntersectClip);
    paintContent(painter, frame, image, cache);
    painter.restore();
}

void FullBleedArtwork::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_image, &m_scaled);
}

} // namespace vt
