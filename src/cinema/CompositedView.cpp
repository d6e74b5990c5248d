/*
 * Recognises composited views by their C++ type and holders by a dynamic property on the widget,
 * and passes a view's caught repaints to the layers that hold it.
 */
#include "CompositedView.h"

#include "StillLayerEffect.h"
#include "WidgetPaintInternals.h"

#include <QWidget>

namespace vt {

namespace {

const char* const holderProperty = "vtHoldsOnlyViews";

} // namespace

bool CompositedView::is(const QWidget& widget)
{
    return dynamic_cast<const CompositedView*>(&widget) != nullptr;
}

void CompositedView::declareHolder(QWidget& widget)
{
    widget.setProperty(holderProperty, true);
}

bool CompositedView::isHolder(const QWidget& widget)
{
    return widget.property(holderProperty).toBool();
}

bool CompositedView::takeRepaint(QWidget& view, const QEvent& event)
{
    if (!WidgetPaintInternals::isCaughtUpdate(event)) {
        return false;
    }
    if (StillLayerEffect* layers = StillLayerEffect::of(view)) {
        layers->update(view);
    } else {
        // Left by the layers: the view paints itself again.
        WidgetPaintInternals::catchUpdates(view, false);
        // Asked for only after catching is switched off, so that this update leads to an ordinary
        // paint.
        view.update();
    }
    return true;
}

} // namespace vt
