/*
 * Keeps one picture of the widget with its shadow and copies it on each draw. draw() compares the
 * picture with the source's current size and pixel ratio and calls render() when it is missing or
 * stale, while invalidate() drops it. m_shadow is not attached to anything: it stores the settings
 * and works out the bounds.
 */
#include "CardShadowEffect.h"

#include "StillLayerEffect.h"

#include "core/Logging.h"
#include "raster/ImageAllocation.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QWidget>

namespace vt {

CardShadowEffect::CardShadowEffect(QColor color, double blurRadius, QPointF offset, QObject* parent)
    : QGraphicsEffect(parent)
{
    m_shadow.setColor(color);
    m_shadow.setBlurRadius(blurRadius);
    m_shadow.setOffset(offset);
}

QRectF CardShadowEffect::boundingRectFor(const QRectF& rect) const
{
    return m_shadow.boundingRectFor(rect);
}

void CardShadowEffect::invalidate()
{
    m_picture = QImage();
    update();
    // The shadow reaches past the card, into the composited layers.
    if (auto* card = qobject_cast<QWidget*>(parent())) {
        if (StillLayerEffect* layer = StillLayerEffect::of(*card)) {
            layer->invalidate(*card);
        }
    }
}

void CardShadowEffect::draw(QPainter* painter)
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QSize size = sourceBoundingRect(Qt::LogicalCoordinates).size().toSize();
    if (m_picture.isNull() || size != m_renderedFor || ratio != m_renderedRatio) {
        render(ratio);
    }
    // With no picture nothing is painted, and the next draw tries to render again.
    if (!m_picture.isNull()) {
        painter->drawImage(m_pictureOrigin, m_picture);
    }
}

void CardShadowEffect::render(qreal ratio)
{
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    m_renderedFor = sourceBoundingRect(Qt::LogicalCoordinates).size().toSize();
    m_renderedRatio = ratio;
    m_picture = QImage();
    if (source.isNull()) {
        qCDebug(vtCinema) << "the card gave no picture to shade";
        return;
    }
    ++m_renders;
    // Qt's own drop shadow, run once over the widget's picture.
    QGraphicsScene scene;
    QGraphicsPixmapItem* item = scene.addPixmap(source);
    item->setPos(offset);
    // A fresh effect is needed because the item takes ownership of it and deletes it along with
    // the local scene, which a member could not survive.
    auto* shadow = new QGraphicsDropShadowEffect;
    shadow->setColor(m_shadow.color());
    shadow->setBlurRadius(m_shadow.blurRadius());
    shadow->setOffset(m_shadow.offset());
    item->setGraphicsEffect(shadow);
    // Rounding outward keeps the shadow's faint edge. The origin saved below is in the widget's
    // logical coordinates and can be negative.
    const QRect bounds = boundingRectFor(QRectF(offset, source.deviceIndependentSize())).toAlignedRect();
    static ImageAllocation allocation(vtCinema, "the card's shadow");
    m_picture = QImage(bounds.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    if (!allocation.holds(m_picture, m_picture.size())) {
        return;
    }
    // Set before the painter opens, so that it draws in logical units: bounds of 200 by 150 at
    // ratio 2 fill 400 by 300 pixels.
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    QPainter painter(&m_picture);
    scene.render(&painter, QRectF(QPointF(0, 0), bounds.size()), bounds);
    m_pictureOrigin = bounds.topLeft();
}

} // namespace vt
