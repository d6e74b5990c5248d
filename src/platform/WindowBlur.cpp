/*
 * Sets or deletes a property on the window's X11 handle, and does nothing on other platforms or in
 * builds without XCB. The native handle must already exist, so a widget that has none yet is left
 * unchanged.
 */
#include "WindowBlur.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if VT_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <cstdlib>
#endif

namespace vt::WindowBlur {

void setBlurBehind(QWidget* window, bool on)
{
#if VT_HAVE_XCB
    if (!window || !window->windowHandle() || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return;
    }
    const char name[] = "_KDE_NET_WM_BLUR_BEHIND_REGION";
    // The length leaves out the terminating NUL; the 0 before it has the server create the atom if
    // it does not exist.
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(sizeof name - 1), name);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!atom) {
        return;
    }
    const auto id = xcb_window_t(window->windowHandle()->winId());
    if (on) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom->atom, XCB_ATOM_CARDINAL, 32, 0, nullptr);
    } else {
        xcb_delete_property(connection, id, atom->atom);
    }
    // xcb allocates replies with malloc and leaves freeing them to the caller.
    free(atom);
    // Requests wait in xcb's buffer until flushed.
    xcb_flush(connection);
#else
    Q_UNUSED(window);
    Q_UNUSED(on);
#endif
}

} // namespace vt::WindowBlur
