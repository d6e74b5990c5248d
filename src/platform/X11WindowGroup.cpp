/*
 * Marks a window as transient for the root window, over the X connection Qt itself uses; without
 * that connection or a window it does nothing.
 */
#include "X11WindowGroup.h"

#include <QGuiApplication>
#include <QWindow>

#if VT_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace vt::X11WindowGroup {

void keepInFrontOfGroup(QWindow* window)
{
#if VT_HAVE_XCB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window) {
        return;
    }
    // The group is the one Qt puts every window of the application in.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // winId() creates the native window if there is none yet, so the property has a window to go
    // on.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &root);
    xcb_flush(c);
#else
    Q_UNUSED(window);
#endif
}

} // namespace vt::X11WindowGroup
