#include "X11Keyboard.h"

#include "X11NetWmState.h"

#if VT_HAVE_XCB_XKB
// The C header names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#endif

#include <cstdlib>

namespace vt::X11Keyboard {

bool setDetectableAutoRepeat()
{
#if VT_HAVE_XCB_XKB
    xcb_connection_t* c = X11NetWmState::connection();
    if (!c) {
        return false;
    }
    // Qt has enabled the extension on its connection already; asking again
    // only tells the server which version this request speaks.
    xcb_xkb_use_extension_reply_t* use =
        xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    const bool supported = use && use->supported;
    free(use);
    if (!supported) {
        return false;
    }
    const uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t* flags = xcb_xkb_per_client_flags_reply(
        c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, detectable, detectable, 0, 0, 0), nullptr);
    const bool set = flags && (flags->value & detectable);
    free(flags);
    return set;
#else
    return false;
#endif
}

} // namespace vt::X11Keyboard
