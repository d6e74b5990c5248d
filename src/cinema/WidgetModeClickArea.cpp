#include "WidgetModeClickArea.h"

#include "platform/WindowMover.h"

#include <QMouseEvent>

#include <cmath>

namespace vt {

WidgetModeClickArea::WidgetModeClickArea(std::function<void()> action, QWidget* parent, WindowMover* mover)
    : QWidget(parent)
    , m_action(std::move(action))
    , m_mover(mover ? mover : &WindowMover::application())
{
}

void WidgetModeClickArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_down = event->scenePosition();
    m_dragged = false;
    event->accept();
}

void WidgetModeClickArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_down) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (m_dragged) {
        m_mover->dragTo(window(), event->globalPosition());
        return;
    }
    const QPointF moved = event->scenePosition() - *m_down;
    if (std::hypot(moved.x(), moved.y()) > dragThreshold) {
        m_dragged = true;
        m_mover->beginDrag(window(), event->globalPosition());
    }
}

void WidgetModeClickArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_down || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool click = !m_dragged;
    if (m_dragged) {
        m_mover->endDrag(window());
    }
    m_down.reset();
    m_dragged = false;
    if (click && m_action) {
        m_action();
    }
}

} // namespace vt
