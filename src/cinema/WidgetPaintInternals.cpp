/*
 * Switches the paint-state attributes that hold back a widget's updates, and lifts them for the
 * length of a render. render() keeps a Painting alive around Qt's own call, and its destructor
 * marks the same widgets again.
 */
#include "WidgetPaintInternals.h"

#include <QEvent>
#include <QRegion>

namespace vt {

void WidgetPaintInternals::catchUpdates(QWidget& widget, bool catching)
{
    widget.setAttribute(Qt::WA_WState_InPaintEvent, catching);
}

bool WidgetPaintInternals::catchesUpdates(const QWidget& widget)
{
    return widget.testAttribute(Qt::WA_WState_InPaintEvent);
}

bool WidgetPaintInternals::isCaughtUpdate(const QEvent& event)
{
    return event.type() == QEvent::UpdateLater;
}

void WidgetPaintInternals::render(QWidget& view, QPaintDevice& target, QPoint origin, const QRegion& area,
                                  QWidget* leftOut)
{
    const Painting painting(view);
    if (leftOut) {
        leftOut->setAttribute(Qt::WA_UpdatesDisabled, true);
    }
    // For an area starting at (10, 20) and an origin of (0, 0), the offset must be (10, 20) to
    // keep the view's origin in place.
    view.render(&target, origin + area.boundingRect().topLeft(), area, QWidget::DrawChildren);
    if (leftOut) {
        leftOut->setAttribute(Qt::WA_UpdatesDisabled, false);
    }
}

WidgetPaintInternals::Painting::Painting(QWidget& root)
{
    const auto letGo = [this](QWidget& widget) {
        // Only widgets found marked are recorded, so the destructor marks no others.
        if (catchesUpdates(widget)) {
            catchUpdates(widget, false);
            m_caught.emplace_back(&widget);
        }
    };
    letGo(root);
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        letGo(*widget);
    }
}

WidgetPaintInternals::Painting::~Painting()
{
    for (const QPointer<QWidget>& widget : m_caught) {
        // A widget destroyed in the meantime leaves a null pointer and is skipped.
        if (widget) {
            catchUpdates(*widget, true);
        }
    }
}

} // namespace vt
