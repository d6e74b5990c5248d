#include "WidgetOpacity.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace vt {

void applyOpacity(QWidget* widget, double opacity)
{
    if (opacity <= 0) {
        widget->setGraphicsEffect(nullptr);
        widget->hide();
        return;
    }
    widget->show();
    if (opacity >= 1) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace vt
