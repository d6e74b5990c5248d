/*
 * Turns one browser redirect into the result of a coroutine. authorize() listens, arms a timer,
 * opens the browser and suspends on a shared waiter. Socket signals then lead from accept()
 * through receive() and respond() to replySent(), which passes an accepted code to finish() once
 * the reply is out. A timeout, a failed start and destruction end in finish() too; the first
 * outcome takes the waiter out of m_continuation and later ones find it empty. A refused request
 * ends just its own connection.
 */
#include "SpotifyCallbackListener.h"

#include "SpotifyOAuth.h"

#include "core/UserError.h"
#include "lyrics/SpicyLyricsError.h"
#include "platform/UrlOpener.h"

#include <QCoroSignal>
#include <QStringDecoder>
#include <QTcpSocket>

namespace vt {

namespace {

constexpr qint64 readChunk = 4096;

// Content-Length counts the bytes of the body, and "Connection: close" matches replySent(), which
// hangs up after one answer.
QByteArray reply(bool accepted)
{
    const QByteArray status = accepted ? QByteArrayLiteral("200 OK") : QByteArrayLiteral("400 Bad Request");
    const QByteArray body = accepted
        ? QByteArrayLiteral("Spotify connected. You can close this tab and return to Versetide.")
        : QByteArrayLiteral("Login not accepted. Return to Versetide and try again.");
    return "HTTP/1.1 " + status
        + "\r\nContent-Type: text/plain; charset=utf-8\r\nCache-Control: no-store\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::exception_ptr failure(const char* text)
{
    return std::make_exception_ptr(SpicyLyricsError::message(QString::fromUtf8(text)));
}

// The whole buffer as text, or nothing while it is not (yet) valid UTF-8.
std::optional<QString> utf8Text(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

// QCoro can wait on a Qt signal, so the waiter has to be a QObject. The signal carries no value:
// the outcome is stored in the waiter before it fires.
class WaiterSignal : public QObject {
    Q_OBJECT
signals:
    void resumed();
};

} // namespace

// The single resumption of the waiting authorize(); shared with the coroutine
// so it outlives the listener if need be.
struct SpotifyCallbackListener::Waiter : WaiterSignal {
    std::optional<QString> code;
    std::exception_ptr error;
    bool done = false;
};

SpotifyCallbackListener::SpotifyCallbackListener(QString state, UrlOpener& opener, Clock& clock, quint16 port)
    : m_state(std::move(state)), m_opener(opener), m_clock(clock), m_port(port)
{
    // Lets 32 connections queue in the server, so that surplus ones reach accept() and are dropped
    // there.
    m_server.setMaxPendingConnections(maxConnections * 4);
    connect(&m_server, &QTcpServer::newConnection, this, &SpotifyCallbackListener::accept);
}

SpotifyCallbackListener::~SpotifyCallbackListener()
{
    // A coroutine still suspended in authorize() ends with Cancelled instead of waiting for a
    // signal that can no longer come.
    finish(std::make_exception_ptr(Cancelled()));
}

QCoro::Task<QString> SpotifyCallbackListener::authorize(QUrl authorizeUrl)
{
    if (m_started) {
        throw Cancelled();
    }
    m_started = true;
    // Released through the event loop: the last owner may go inside the
    // resumption the waiter itself delivers.
    std::shared_ptr<Waiter> waiter(new Waiter, [](Waiter* w) { w->deleteLater(); });
    m_continuation = waiter;

    // Loopback only: nothing off this machine can reach the callback.
    if (!m_server.listen(QHostAddress::LocalHost, m_port)) {
        finish(failure("Login port 8990 is unavailable. Close another Versetide login and try again."));
    } else {
        m_timeout = m_clock.schedule(timeoutSeconds,
                                     [this] { finish(failure("Spotify login timed out. Try connecting again.")); });
        // The browser opens only once the port is ours.
        if (!m_opener.open(authorizeUrl)) {
            finish(failure("Could not open the Spotify login page."));
        }
    }

    // A busy port or a browser that did not open has already called finish() by now. Its signal
    // had no receiver yet, so waiting for it here would never end. From this point the code uses
    // just the local waiter, since the listener may be gone when it resumes.
    if (!waiter->done) {
        co_await qCoro(static_cast<WaiterSignal*>(waiter.get()), &WaiterSignal::resumed);
    }
    if (waiter->error) {
        std::rethrow_exception(waiter->error);
    }
    co_return *waiter->code;
}

void SpotifyCallbackListener::finish(const QString& code)
{
    // Taking the waiter out first means a second finish() resumes nothing. Teardown comes before
    // resume() because the resumed code may destroy this listener, so no member may be touched
    // after that call.
    auto waiter = std::move(m_continuation);
    m_continuation.reset();
    teardown();
    if (waiter) {
        waiter->code = code;
        resume(std::move(waiter));
    }
}

void SpotifyCallbackListener::finish(std::exception_ptr failure)
{
    auto waiter = std::move(m_continuation);
    m_continuation.reset();
    teardown();
    if (waiter) {
        waiter->error = std::move(failure);
        resume(std::move(waiter));
    }
}

void SpotifyCallbackListener::resume(std::shared_ptr<Waiter> waiter)
{
    waiter->done = true;
    emit waiter->resumed();
}

void SpotifyCallbackListener::teardown()
{
    m_timeout.reset();
    m_server.close();
    // abort() can emit disconnected at once, which would lead back to replySent() and change the
    // map during the loop. Moving the map out and cutting the signals first prevents that.
    auto connections = std::move(m_connections);
    m_connections.clear();
    for (auto& [socket, connection] : connections) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void SpotifyCallbackListener::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        if (!m_continuation || int(m_connections.size()) >= maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.emplace(socket, Connection{});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { receive(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            if (socket->bytesToWrite() == 0) {
                replySent(socket);
            }
        });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
            // A peer that goes (or fails) before its request is complete gets
            // no reply; one that goes while being answered ends the reply.
            replySent(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { replySent(socket); });
        // Bytes that arrived before readyRead was connected may raise no further signal, so they
        // are read now.
        if (socket->bytesAvailable() > 0) {
            receive(socket);
        }
    }
}

void SpotifyCallbackListener::receive(QTcpSocket* socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end() || found->second.replying) {
        return;
    }
    if (!m_continuation) {
        close(socket);
        return;
    }
    Connection& connection = found->second;
    // Size is checked before completeness: 16384 bytes pass, one more closes the connection
    // without a reply. A character split between two reads leaves the text invalid until its
    // remaining bytes arrive, so the loop or the next readyRead carries on.
    while (socket->bytesAvailable() > 0) {
        connection.buffer += socket->read(readChunk);
        if (connection.buffer.size() > maxRequestBytes) {
            close(socket);
            return;
        }
        if (connection.buffer.contains("\r\n\r\n") && utf8Text(connection.buffer)) {
            respond(socket, connection);
            return;
        }
    }
}

void SpotifyCallbackListener::respond(QTcpSocket* socket, Connection& connection)
{
    const QString text = *utf8Text(connection.buffer);
    // Only the header section counts; whatever follows the blank line is not
    // a header.
    const QStringList lines = text.left(text.indexOf(QLatin1String("\r\n\r\n"))).split(QLatin1String("\r\n"));
    const QStringList parts = lines.value(0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::optional<QString> host;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].toLower().startsWith(QLatin1String("host:"))) {
            host = lines[i].mid(5).trimmed();
            break;
        }
    }
    // The numeric address and port must match exactly, so with port 8990 a Host of
    // "localhost:8990" is refused. The code then stays empty, the browser gets a 400 and the
    // listener keeps waiting for another request.
    const QString expectedHost = QStringLiteral("127.0.0.1:%1").arg(m_port);
    if (parts.size() == 3 && parts[0] == QLatin1String("GET") && host == expectedHost) {
        connection.code = SpotifyOAuth::callbackCode(parts[1], m_state);
    }
    // Set before writing, so that receive() ignores further input and replySent() takes the
    // socket's signals as progress of the reply.
    connection.replying = true;
    socket->write(reply(connection.code.has_value()));
}

void SpotifyCallbackListener::replySent(QTcpSocket* socket)
{
    // Several signals can arrive for one socket. The first to end the reply erases the entry, and
    // later ones stop here.
    const auto found = m_connections.find(socket);
    if (found == m_connections.end()) {
        return;
    }
    if (!found->second.replying) {
        // Gone before the request was complete: no reply.
        if (socket->state() != QAbstractSocket::ConnectedState) {
            close(socket);
        }
        return;
    }
    // Copied because erasing the entry destroys the connection. finish() comes last: this socket
    // has left the map by then, so teardown() does not abort it while disconnectFromHost() is
    // still sending.
    const std::optional<QString> code = found->second.code;
    m_connections.erase(found);
    socket->disconnect(this);
    socket->disconnectFromHost();
    socket->deleteLater();
    if (code) {
        finish(*code);
    }
}

void SpotifyCallbackListener::close(QTcpSocket* socket)
{
    // With the entry gone and the signals cut, abort() cannot re-enter replySent(). The socket may
    // be the sender of the signal being handled, hence the deferred delete.
    m_connections.erase(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace vt

#include "SpotifyCallbackListener.moc"
