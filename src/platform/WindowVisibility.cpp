/*
 * Keeps one flag saying whether a view can be seen, fed by events from three objects: the view,
 * its top-level widget and that widget's native window. A relevant event first moves the filters
 * to whatever top-level and native window are current, then the answer is computed again.
 * Occlusion changes come in by signal and go straight to the recompute. visibleChanged is emitted
 * only when the answer differs from the stored one.
 */
#include "WindowVisibility.h"

#include "X11Occlusion.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace vt {

WindowVisibility::WindowVisibility(QWidget* view, QObject* parent) : QObject(parent), m_view(view)
{
    if (m_view) {
        m_view->installEventFilter(this);
    }
    connect(&X11Occlusion::shared(), &X11Occlusion::obscuredChanged, this, &WindowVisibility::update);
    watchWindow();
    // Stored directly, not through update(), so construction emits nothing. It has to follow
    // watchWindow(), as compute() reads the top-level and the handle found there.
    m_visible = compute();
}

bool WindowVisibility::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::WindowStateChange:
    case QEvent::WinIdChange:
    case QEvent::Expose:
    case QEvent::PlatformSurface:
        // The native window may come, go or change with the widget's window.
        if (watched == m_view || watched == m_top || watched == m_handle) {
            watchWindow();
        }
        update();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowVisibility::watchWindow()
{
    QWidget* top = m_view ? m_view->window() : nullptr;
    if (top != m_top) {
        // When the view is its own top-level it keeps the filter installed by the constructor;
        // removing it here would leave the view unwatched.
        if (m_top && m_top != m_view) {
            m_top->removeEventFilter(this);
        }
        m_top = top;
        if (m_top && m_top != m_view) {
            m_top->installEventFilter(this);
        }
    }
    // Null until the top-level has its native window, and compute() answers false for that long.
    QWindow* handle = m_top ? m_top->windowHandle() : nullptr;
    if (handle != m_handle) {
        if (m_handle) {
            m_handle->removeEventFilter(this);
        }
        m_handle = handle;
        if (m_handle) {
            m_handle->installEventFilter(this);
        }
    }
    X11Occlusion::shared().watch(m_handle);
}

bool WindowVisibility::compute() const
{
    return m_view && m_top && m_view->isVisible() && !m_top->isMinimized() && m_handle && m_handle->isExposed()
        && !X11Occlusion::shared().isFullyObscured(m_handle);
}

void WindowVisibility::update()
{
    const bool visible = compute();
    if (visible != m_visible) {
        m_visible = visible;
        emit visibleChanged(visible);
    }
}

} // namespace vt
