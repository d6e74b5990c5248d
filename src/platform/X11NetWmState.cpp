/*
 * Reaches the X connection Qt holds, looks up atoms on it and asks the window manager to add or
 * remove states of a window. change() sends one message per state to the root window and does not
 * wait for a result, so the state may change later or not at all.
 */
#include "X11NetWmState.h"

#include <QGuiApplication>
#include <QWindow>

#if VT_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#endif

#include <cstdlib>

namespace vt::X11NetWmState {

#if VT_HAVE_XCB
// Waits for the server's reply. A name the server does not know yet is created, and a failed
// request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

xcb_connection_t* connection()
{
    // Null when there is no application yet or it does not run on X11; callers test for it.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
#endif

void change(QWindow* window, bool add, std::initializer_list<const char*> states)
{
#if VT_HAVE_XCB
    // Unlike connection(), this needs the application object to exist.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    // winId() creates the native window if there is none yet, so there is an id to name in the
    // message.
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t netWmState = atom(connection, "_NET_WM_STATE");
    for (const char* name : states) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = netWmState;
        message.data.data32[0] = add ? 1 : 0;
        message.data.data32[1] = atom(connection, name);
        message.data.data32[3] = 1;
        // Sent to the root window with these masks, the message reaches the window manager, which
        // selects for substructure redirection there.
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    // Requests are buffered on the client side; without this the last message could wait until
    // something else flushes the connection.
    xcb_flush(connection);
#else
    Q_UNUSED(window);
    Q_UNUSED(add);
    Q_UNUSED(states);
#endif
}

} // namespace vt::X11NetWmState
