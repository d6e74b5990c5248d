/*
 * Opens its own connection to the X server and uses it to send made-up events to a window, to
 * change the window and to read its geometry back. The event senders fill an XCB structure, wire()
 * pads it to full size, and the event mask decides which clients receive it. XCB buffers requests,
 * so the senders flush to get them out, while geometry() waits for replies instead. The code is
 * built only where the XCB header is found.
 */
#include "OtherXClient.h"

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace vt::test {

namespace {

// Events travel as 32 bytes, more than most of their structures hold.
template <class Event>
std::array<char, 32> wire(const Event& event)
{
    // xcb_send_event reads 32 bytes whatever the event type, so a shorter structure passed
    // directly would be read past its end. The zeroed array supplies the rest.
    static_assert(sizeof(Event) <= 32);
    std::array<char, 32> bytes{};
    std::memcpy(bytes.data(), &event, sizeof event);
    return bytes;
}

} // namespace

// xcb_connect gives a connection object even when it fails, so failure shows only through
// isConnected(), and the destructor can disconnect without a check.
OtherXClient::OtherXClient() : m_connection(xcb_connect(nullptr, nullptr))
{
}

OtherXClient::~OtherXClient()
{
    xcb_disconnect(m_connection);
}

bool OtherXClient::isConnected() const
{
    return xcb_connection_has_error(m_connection) == 0;
}

void OtherXClient::send(quint32 window, const std::array<char, 32>& event)
{
    // Delivered to the clients that watch the window's exposure: the program
    // that owns it, and not the window manager, which would take a sent
    // unmap for the window's withdrawal.
    xcb_send_event(m_connection, false, window, XCB_EVENT_MASK_EXPOSURE, event.data());
    xcb_flush(m_connection);
}

void OtherXClient::sendUnmap(quint32 window)
{
    xcb_unmap_notify_event_t event{};
    event.response_type = XCB_UNMAP_NOTIFY;
    event.event = window;
    event.window = window;
    send(window, wire(event));
}

void OtherXClient::sendWithdrawal(quint32 window)
{
    xcb_unmap_notify_event_t event{};
    event.response_type = XCB_UNMAP_NOTIFY;
    event.event = window;
    event.window = window;
    // The temporary array lives until the end of this statement, by which time XCB has taken its
    // bytes.
    xcb_send_event(m_connection, false, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, wire(event).data());
    xcb_flush(m_connection);
}

void OtherXClient::sendVisibility(quint32 window, uint8_t state)
{
    xcb_visibility_notify_event_t event{};
    event.response_type = XCB_VISIBILITY_NOTIFY;
    event.window = window;
    event.state = state;
    send(window, wire(event));
}

void OtherXClient::sendConfigure(quint32 window, const QRect& geometry)
{
    xcb_configure_notify_event_t event{};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.event = window;
    event.window = window;
    // The event has 16-bit fields, signed for the place and unsigned for the size: an x of -10
    // stays -10, but a width of 65536 would become 0.
    event.x = int16_t(geometry.x());
    event.y = int16_t(geometry.y());
    event.width = uint16_t(geometry.width());
    event.height = uint16_t(geometry.height());
    send(window, wire(event));
}

void OtherXClient::configure(quint32 window, const QRect& geometry)
{
    // The server reads the values in the order of the mask bits, lowest first: x, y, width,
    // height. A negative x travels as its 32-bit two's complement pattern.
    const uint32_t values[] = {uint32_t(geometry.x()), uint32_t(geometry.y()), uint32_t(geometry.width()),
                               uint32_t(geometry.height())};
    xcb_configure_window(m_connection, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(m_connection);
}

QRect OtherXClient::geometry(quint32 window)
{
    xcb_get_geometry_reply_t* size =
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
    if (!size) {
        return {};
    }
    // The geometry reply places the window relative to its parent, which may be a window manager's
    // frame, so the window's own origin is translated to the root. A borderless window at (4, 24)
    // in a frame whose origin is at (100, 50) comes out at (104, 74).
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, size->root, 0, 0), nullptr);
    QRect result;
    // The window may go away between the two requests; the result then stays a null rectangle.
    if (place) {
        result = QRect(place->dst_x, place->dst_y, size->width, size->height);
    }
    // XCB replies are malloc'ed and belong to the caller; free() accepts a null place.
    free(place);
    free(size);
    return result;
}

quint32 OtherXClient::mark(quint32 window)
{
    static constexpr char name[] = "VT_OTHER_CLIENT_MARK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, false, sizeof name - 1, name), nullptr);
    if (!atom) {
        // Zero is not a valid atom, so it tells the caller that no property was changed.
        return 0;
    }
    const xcb_atom_t id = atom->atom;
    free(atom);
    ++m_marks;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, id, XCB_ATOM_CARDINAL, 32, 1, &m_marks);
    xcb_flush(m_connection);
    return id;
}

} // namespace vt::test

#endif
