#include "SwayPlacement.h"

#include "core/Logging.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QWindow>

namespace vt::SwayPlacement {

namespace {

constexpr quint32 runCommand = 0;

// sway's IPC message: the magic, the payload's length and the message's
// type in the machine's own order, then the payload.
QByteArray message(const QByteArray& payload)
{
    QByteArray bytes("i3-ipc");
    const quint32 header[] = {quint32(payload.size()), runCommand};
    bytes.append(reinterpret_cast<const char*>(header), sizeof header);
    return bytes + payload;
}

} // namespace

bool place(QWindow* window, QPoint topLeft)
{
    const QString socketPath = qEnvironmentVariable("SWAYSOCK");
    if (!window || socketPath.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return false;
    }
    // sway's criteria name an X11 window by its id.
    const QByteArray command = "[id=" + QByteArray::number(window->winId()) + "] move absolute position "
        + QByteArray::number(topLeft.x()) + ' ' + QByteArray::number(topLeft.y());
    auto* socket = new QLocalSocket(qGuiApp);
    QObject::connect(socket, &QLocalSocket::connected, socket, [socket, command] { socket->write(message(command)); });
    // The reply (or a failure) ends the exchange; the answer says nothing the
    // window does not show.
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->disconnectFromServer(); });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::errorOccurred, socket, [socket](QLocalSocket::LocalSocketError error) {
        qCDebug(vtPlatform) << "sway did not take the player's place:" << error;
        socket->deleteLater();
    });
    socket->connectToServer(socketPath);
    return true;
}

} // namespace vt::SwayPlacement
