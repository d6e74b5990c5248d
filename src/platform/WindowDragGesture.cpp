/*
 * Keeps the press point until release; the first held move that reaches the threshold starts the
 * mover's drag, and later moves are passed on to it.
 */
#include "WindowDragGesture.h"

#include "WindowMover.h"

#include <QLineF>

namespace vt {

void WindowDragGesture::press(QPointF at)
{
    m_down = at;
    m_dragged = false;
}

bool WindowDragGesture::reached(QPointF at) const
{
    // Needs a press: callers check m_down first. With a threshold of 10, a distance of exactly 10
    // counts for atLeast but not for beyond.
    const qreal moved = QLineF(*m_down, at).length();
    return m_reach == Reach::beyond ? moved > m_threshold : moved >= m_threshold;
}

void WindowDragGesture::move(QWidget* window, QPointF at, QPointF global, bool held)
{
    if (!m_down) {
        return;
    }
    if (m_dragged) {
        // Only where the window manager declined the move does it follow here.
        m_mover.dragTo(window, global);
        return;
    }
    if (held && reached(at)) {
        m_dragged = true;
        m_mover.beginDrag(window, global);
    }
}

bool WindowDragGesture::release(QWidget* window, QPointF at)
{
    // Distance is tested again because the pointer may have travelled without a move() call.
    const bool click = m_down && !m_dragged && !reached(at);
    if (m_dragged) {
        m_mover.endDrag(window);
    }
    m_down.reset();
    m_dragged = false;
    return click;
}

} // namespace vt
