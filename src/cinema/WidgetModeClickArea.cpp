/*
 * Passes left-button events to a drag gesture and runs the action when the gesture reports a click
 * on release. Positions are taken in scene coordinates, with the global position added for moves.
 */
#include "WidgetModeClickArea.h"

#include "platform/WindowMover.h"

#include <QMouseEvent>

namespace vt {

WidgetModeClickArea::WidgetModeClickArea(std::function<void()> action, QWidget* parent, WindowMover* mover)
    : QWidget(parent), m_action(std::move(action)),
      m_gesture(mover ? *mover : WindowMover::application(), dragThreshold, WindowDragGesture::Reach::beyond)
{
}

void WidgetModeClickArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // The base class ignores the press, so other buttons go on to the parent.
        QWidget::mousePressEvent(event);
        return;
    }
    m_gesture.press(event->scenePosition());
    event->accept();
}

void WidgetModeClickArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_gesture.pressed()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    m_gesture.move(window(), event->scenePosition(), event->globalPosition(), event->buttons() & Qt::LeftButton);
}

void WidgetModeClickArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_gesture.pressed() || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The gesture is released even when no action is set, so it never stays pressed.
    if (m_gesture.release(window(), event->scenePosition()) && m_action) {
        m_action();
    }
}

} // namespace vt
