/*
 * Paints a widget into an image, one pixel per logical unit.
 */
#include "RenderWidget.h"

#include <QWidget>

namespace vt::test {

QImage renderWidget(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be cleared before the render.
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace vt::test
