#include "X11Occlusion.h"

#include "X11NetWmState.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace vt {

#if VT_HAVE_XCB
namespace {

// The window a sent UnmapNotify or VisibilityNotify is aimed at; 0 for any
// other event.
quint32 sentVisibilityTarget(const xcb_generic_event_t* event)
{
    switch (event->response_type & 0x7f) {
    case XCB_UNMAP_NOTIFY:
        return reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->event;
    case XCB_VISIBILITY_NOTIFY:
        return reinterpret_cast<const xcb_visibility_notify_event_t*>(event)->window;
    default:
        return 0;
    }
}

bool isOwnWindow(quint32 id)
{
    if (id == 0) {
        return false;
    }
    const QWindowList windows = QGuiApplication::allWindows();
    // winId() would create a native window that is not there yet.
    return std::any_of(windows.cbegin(), windows.cend(),
                       [id](const QWindow* window) { return window->handle() && quint32(window->winId()) == id; });
}

} // namespace
#endif

X11Occlusion& X11Occlusion::shared()
{
    // Lives as long as the application, which owns it.
    static X11Occlusion* occlusion = new X11Occlusion;
    return *occlusion;
}

X11Occlusion::X11Occlusion() = default;

void X11Occlusion::watch(QWindow* window)
{
#if VT_HAVE_XCB
    xcb_connection_t* c = X11NetWmState::connection();
    // winId() would create a native window that is not there yet.
    if (!c || !window || !window->handle()) {
        return;
    }
    const auto id = xcb_window_t(window->winId());
    if (m_watched.contains(id)) {
        return;
    }
    // The mask is this client's own: add to the one Qt selected.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    if (!attributes) {
        return;
    }
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    free(attributes);
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    m_watched.insert(id);
#else
    Q_UNUSED(window);
#endif
}

bool X11Occlusion::isFullyObscured(const QWindow* window) const
{
    return window && window->handle() && m_obscured.contains(quint32(window->winId()));
}

bool X11Occlusion::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result)
{
    Q_UNUSED(result);
#if VT_HAVE_XCB
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Any client can send a window any event: only the server's own tell
    // what can be seen. The server never sends these two, and Qt would take
    // a sent unmap for its own and stop painting the window until it maps
    // again, so they go no further.
    if (event->response_type & 0x80) {
        return isOwnWindow(sentVisibilityTarget(event));
    }
    quint32 id = 0;
    bool obscured = false;
    switch (event->response_type) {
    case XCB_VISIBILITY_NOTIFY: {
        const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
        id = visibility->window;
        obscured = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
        break;
    }
    // The server tells the visibility again when the window maps.
    case XCB_UNMAP_NOTIFY:
        id = reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
        break;
    case XCB_DESTROY_NOTIFY:
        id = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
        m_watched.remove(id);
        break;
    default:
        return false;
    }
    if (m_obscured.contains(id) != obscured) {
        if (obscured) {
            m_obscured.insert(id);
        } else {
            m_obscured.remove(id);
        }
        emit obscuredChanged();
    }
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

} // namespace vt
