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
    // Asks the server to move and size the window, as any client may; a
    // window manager takes the request instead where one runs.
    void configure(quint32 window, const QRect& geometry);
    // The window's place on the root window and its size, as the server has
    // them (what xwininfo prints); null once the window is gone.
    QRect geometry(quint32 window);
    // Changes a property of the window's that is this client's own: the
    // owner hears of it (a PropertyNotify of the atom it gives) after all
    // this client sent before.
    quint32 mark(quint32 window);

private:
    void send(quint32 window, const std::array<char, 32>& event);

    xcb_connection_t* m_connection = nullptr;
    uint32_t m_marks = 0;
};

} // namespace vt::test
