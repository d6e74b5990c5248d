/*
 * Maps an opacity to one of three widget states: hidden, shown without an effect, or shown through
 * an opacity effect that successive fade steps reuse.
 */
#include "WidgetOpacity.h"

#include "StillLayerEffect.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace vt {

void applyOpacity(QWidget* widget, double opacity)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    // A hidden widget counts as 0 whatever its effect says, so showing it again at the same
    // opacity still invalidates the layer.
    const double before = widget->isHidden() ? 0 : effect ? effect->opacity() : 1;
    const double after = opacity <= 0 ? 0 : std::min(opacity, 1.0);
    if (before != after) {
        // A fade step repaints the faded part of the composited layers.
        if (StillLayerEffect* layer = StillLayerEffect::of(*widget)) {
            layer->invalidate(*widget);
        }
    }
    if (opacity <= 0) {
        // Qt deletes the old effect here, so `effect` must not be used afterwards.
        widget->setGraphicsEffect(nullptr);
        widget->hide();
        return;
    }
    widget->show();
    if (opacity >= 1) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace vt
