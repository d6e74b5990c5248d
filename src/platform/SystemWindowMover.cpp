/*
 * Starts a drag through the window manager and, where that fails, moves the top-level window from
 * the position and press point saved at the start.
 */
#include "SystemWindowMover.h"

#include "core/Logging.h"

#include <QWindow>

namespace vt {

void SystemWindowMover::beginDrag(QWidget* window, QPointF globalPress)
{
    // Stays null when the window manager takes over, so dragTo() and endDrag() then do nothing.
    m_window = nullptr;
    if (!window) {
        return;
    }
    window = window->window();
    QWindow* handle = window->windowHandle();
    if (handle && handle->startSystemMove()) {
        return;
    }
    qCDebug(vtPlatform) << "the window manager does not move the window; following the mouse";
    m_window = window;
    m_press = globalPress;
    m_origin = window->pos();
}

void SystemWindowMover::dragTo(QWidget* window, QPointF globalPos)
{
    if (!window || !m_window || window->window() != m_window) {
        return;
    }
    // Measured from the press, so rounding does not add up.
    m_window->move(m_origin + (globalPos - m_press).toPoint());
}

void SystemWindowMover::endDrag(QWidget* window)
{
    if (window && m_window && window->window() == m_window) {
        m_window = nullptr;
    }
}

} // namespace vt
