#pragma once

#include "ImageAllocation.h"

#include "core/Logging.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QSize>

#include <optional>
#include <utility>

namespace vt {

// A view's picture, painted once at the device's pixel ratio and copied from
// then on until what it is painted from changes. The player's window
// repaints every view over its moving background on each of its frames;
// views whose own look stands still draw themselves through one of these.
// `Key` holds everything the picture is painted from, and compares equal
// only when two pictures would be the same.
template <typename Key>
class CachedPicture {
public:
    // Draws the picture of `size` points at the painter's origin; `paint`
    // paints it anew (into a transparent image of that size) when the key,
    // the size or the pixel ratio changed.
    template <typename Paint>
    void draw(QPainter& target, QSize size, const Key& key, Paint&& paint)
    {
        if (const QPaintDevice* device = target.device(); device && !size.isEmpty()) {
            target.drawImage(QPointF(0, 0), image(*device, size, key, std::forward<Paint>(paint)));
        }
    }

    // The picture for `device`, painted anew as draw() does; null for an
    // empty size.
    template <typename Paint>
    const QImage& image(const QPaintDevice& device, QSize size, const Key& key, Paint&& paint)
    {
        if (size.isEmpty()) {
            static const QImage none;
            return none;
        }
        const qreal ratio = device.devicePixelRatio();
        const bool fits = m_image.size() == size * ratio && ratio == m_image.devicePixelRatio()
            && device.logicalDpiX() == m_image.logicalDpiX() && device.logicalDpiY() == m_image.logicalDpiY();
        if (!m_key || !(*m_key == key) || size != m_size || !fits) {
            m_key = key;
            m_size = size;
            // A new key on the same device repaints the same pixels: a bar's
            // fill steps many times a second.
            if (!fits) {
                static ImageAllocation allocation(vtRaster, "a view's picture");
                m_image = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
                // Drawn as nothing; the next frame tries again.
                if (!allocation.holds(m_image, size * ratio)) {
                    m_key.reset();
                    return m_image;
                }
                m_image.setDevicePixelRatio(ratio);
                // Text in points comes out at the size it has on the device.
                m_image.setDotsPerMeterX(qRound(device.logicalDpiX() / 0.0254));
                m_image.setDotsPerMeterY(qRound(device.logicalDpiY() / 0.0254));
            }
            m_image.fill(Qt::transparent);
            QPainter painter(&m_image);
            paint(painter);
            ++m_paints;
        }
        return m_image;
    }

    // How often the picture has been painted (tests).
    int paintCount() const { return m_paints; }

private:
    std::optional<Key> m_key;
    QSize m_size;
    QImage m_image;
    int m_paints = 0;
};

} // namespace vt
