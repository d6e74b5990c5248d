#pragma once

#include <QRect>
#include <QtGlobal>

#include <array>
#include <cstdint>

struct xcb_connection_t;

namespace vt::test {

// A second client on the display, as any program there could be: it sends the
// program that owns a window events dressed as the server's own (the server
// marks them sent).
class OtherXClient {
public:
    OtherXClient();
    ~OtherXClient();

    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;

    bool isConnected() const;

    // The window unmapped, as its structure's watchers would be told.
    void sendUnmap(quint32 window);
    // The same unmap told to everyone who watches the window's structure,
    // the window manager among them, which withdraws the window.
    void sendWithdrawal(quint32 window);
    // An XCB_VISIBILITY_* state.
    void sendVisibility(quint32 window, uint8_t state);
    // The window's place and size, as a window manager reports a move; Qt
    // takes such a report's position as it stands.
    void sendConfigure(quint32 window, const QRect& geometry);

private:
    void send(quint32 window, const std::array<char, 32>& event);

    xcb_connection_t* m_connection = nullptr;
};

} // namespace vt::test
