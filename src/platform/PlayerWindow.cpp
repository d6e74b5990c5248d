#include "PlayerWindow.h"

#include "X11NetWmState.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if VT_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#endif

namespace vt {

namespace {

#if VT_HAVE_XCB
using X11NetWmState::atom;

// Puts a mapped window on every desktop (0xFFFFFFFF) or back on the current
// one. Window managers that do not know the sticky state (openbox among
// them) still honour the desktop request.
void setAllDesktops(QWindow* window, bool all)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    uint32_t desktop = 0xFFFFFFFFu;
    if (!all) {
        desktop = 0;
        const auto cookie = xcb_get_property(connection, 0, screen->root, atom(connection, "_NET_CURRENT_DESKTOP"),
                                             XCB_ATOM_CARDINAL, 0, 1);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
        if (reply && xcb_get_property_value_length(reply) >= 4) {
            desktop = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
        }
        free(reply);
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = atom(connection, "_NET_WM_DESKTOP");
    message.data.data32[0] = desktop;
    message.data.data32[1] = 1;
    xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}
#endif

} // namespace

WidgetPlayerWindow::WidgetPlayerWindow(QWidget* widget, QObject* parent) : PlayerWindow(parent), m_widget(widget)
{
    widget->setWindowFlag(Qt::Tool, true);
    widget->setWindowFlag(Qt::FramelessWindowHint, true);
    widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
    widget->installEventFilter(this);
}

bool WidgetPlayerWindow::isFullScreen() const
{
    return m_widget && m_widget->isFullScreen();
}

void WidgetPlayerWindow::setFloatingPanel(bool floating)
{
    m_floating = floating;
    applyFlags();
}

void WidgetPlayerWindow::setLevel(int level)
{
    m_level = level;
    applyFlags();
}

void WidgetPlayerWindow::setCollectionBehavior(quint64 behavior)
{
    m_behavior = behavior;
    applySticky();
}

void WidgetPlayerWindow::applyFlags()
{
    if (!m_widget) {
        return;
    }
    const bool onTop = m_level >= floatingLevel || m_floating;
    if (m_widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) {
        return;
    }
    // Changing flags re-creates the native window and hides it.
    const bool wasVisible = m_widget->isVisible();
    m_widget->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible) {
        m_widget->show();
        applySticky();
    }
}

void WidgetPlayerWindow::applySticky()
{
#if VT_HAVE_XCB
    if (m_widget && m_widget->windowHandle() && m_widget->isVisible()) {
        const bool sticky = (m_behavior & canJoinAllSpaces) != 0;
        X11NetWmState::change(m_widget->windowHandle(), sticky, {"_NET_WM_STATE_STICKY"});
        setAllDesktops(m_widget->windowHandle(), sticky);
        X11NetWmState::change(m_widget->windowHandle(), true, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    }
#endif
}

bool WidgetPlayerWindow::isVisible() const
{
    return m_widget && m_widget->isVisible();
}

bool WidgetPlayerWindow::isMiniaturized() const
{
    return m_widget && m_widget->isMinimized();
}

bool WidgetPlayerWindow::isExposed() const
{
    return m_widget && m_widget->windowHandle() && m_widget->windowHandle()->isExposed();
}

void WidgetPlayerWindow::orderOut()
{
    if (m_widget) {
        m_widget->hide();
    }
}

void WidgetPlayerWindow::orderFront()
{
    if (m_widget) {
        m_widget->show();
        m_widget->raise();
        applySticky();
    }
}

void WidgetPlayerWindow::deminiaturize()
{
    if (m_widget && m_widget->isMinimized()) {
        m_widget->showNormal();
    }
}

void WidgetPlayerWindow::makeKeyAndOrderFront()
{
    if (m_widget) {
        orderFront();
        m_widget->activateWindow();
    }
}

bool WidgetPlayerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::Show:
            // Exposure is told to the native window, which exists from now on.
            if (QWindow* window = m_widget->windowHandle()) {
                window->installEventFilter(this);
            }
            emit exposureChanged();
            break;
        case QEvent::Hide:
            emit exposureChanged();
            break;
        case QEvent::WindowStateChange:
            if (m_widget->isMinimized()) {
                emit miniaturized();
            } else {
                emit deminiaturized();
            }
            break;
        default:
            break;
        }
    } else if (m_widget && watched == m_widget->windowHandle() && event->type() == QEvent::Expose) {
        emit exposureChanged();
    }
    return PlayerWindow::eventFilter(watched, event);
}

} // namespace vt
