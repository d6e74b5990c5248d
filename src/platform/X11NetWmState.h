#pragma once

#include <initializer_list>

class QWindow;

#if VT_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace vt::X11NetWmState {

// Asks the window manager to add or remove EWMH states ("_NET_WM_STATE_...")
// of a mapped window; does nothing off X11.
void change(QWindow* window, bool add, std::initializer_list<const char*> states);

#if VT_HAVE_XCB
xcb_atom_t atom(xcb_connection_t* connection, const char* name);
// The application's own connection to the X server; null off X11.
xcb_connection_t* connection();
#endif

} // namespace vt::X11NetWmState
