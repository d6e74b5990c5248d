#include "OtherXClient.h"

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>

#include <array>
#include <cstring>

namespace vt::test {

namespace {

// Events travel as 32 bytes, more than most of their structures hold.
template <class Event>
std::array<char, 32> wire(const Event& event)
{
    static_assert(sizeof(Event) <= 32);
    std::array<char, 32> bytes{};
    std::memcpy(bytes.data(), &event, sizeof event);
    return bytes;
}

} // namespace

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
    event.x = int16_t(geometry.x());
    event.y = int16_t(geometry.y());
    event.width = uint16_t(geometry.width());
    event.height = uint16_t(geometry.height());
    send(window, wire(event));
}

} // namespace vt::test

#endif
