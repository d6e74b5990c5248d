/*
 * Answers HTTP requests on a loopback port with prepared responses and records what was asked.
 * Incoming bytes are buffered per socket until a request is whole, which is then recorded,
 * announced and answered. A plain response is written in one go, while a streamed one goes out
 * chunk by chunk, driven by the socket's bytesWritten signal. Buffers and streams are dropped when
 * their connection ends.
 */
#include "FakeHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace vt::test {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

constexpr qint64 chunkSize = 64 * 1024;

} // namespace

// Names match without regard to case and the first match wins when a header is repeated. An absent
// header gives nullopt, which differs from one sent with an empty value.
std::optional<QByteArray> RecordedRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

FakeResponse FakeResponse::json(const QByteArray& body, int status)
{
    FakeResponse response;
    response.status = status;
    response.headers = {{"Content-Type", "application/json"}};
    response.body = body;
    return response;
}

FakeResponse FakeResponse::redirect(int status, const QByteArray& location)
{
    FakeResponse response;
    response.status = status;
    response.headers = {{"Location", location}};
    return response;
}

FakeHttpServer::FakeHttpServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpServer::accept);
    // Port 0 lets the system pick a free port, so several servers can run side by side; port() and
    // url() report the one chosen.
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        qFatal("fake HTTP server could not listen on 127.0.0.1");
    }
}

FakeHttpServer::~FakeHttpServer()
{
    for (QTcpSocket* socket : std::as_const(m_sockets)) {
        // Must come before abort(), which can emit disconnected: the handler would then remove the
        // socket from the set this loop is walking.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

quint16 FakeHttpServer::port() const
{
    return m_server.serverPort();
}

QUrl FakeHttpServer::url(const QString& pathAndQuery) const
{
    // The path goes in last, so that a percent escape such as %20 in it is not taken for a
    // placeholder by a later arg(). It has to start with a slash, as nothing else separates it
    // from the port.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void FakeHttpServer::setHandler(std::function<FakeResponse(const RecordedRequest&)> handler)
{
    m_handler = std::move(handler);
}

void FakeHttpServer::route(const QByteArray& path, FakeResponse response)
{
    m_routes[path] = std::move(response);
}

void FakeHttpServer::enqueue(FakeResponse response)
{
    m_queue.push_back(std::move(response));
}

int FakeHttpServer::requestCount(const QByteArray& path) const
{
    return int(
        std::count_if(m_requests.begin(), m_requests.end(), [&](const RecordedRequest& r) { return r.path == path; }));
}

void FakeHttpServer::accept()
{
    // One newConnection signal may stand for several waiting connections, so all are taken.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_sockets.insert(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pump(socket); });
        // A peer that goes away while a body streams out may show up as a
        // write error rather than a clean disconnect; both count once.
        auto forget = [this, socket] {
            // Whichever signal comes first removes the socket and cleans up; the other finds it
            // gone and returns.
            if (!m_sockets.remove(socket)) {
                return;
            }
            m_buffers.erase(socket);
            m_streams.erase(socket);
            ++m_closed;
            // Deletion is deferred because this runs inside one of the socket's own signals,
            // perhaps with a read or write on it still on the stack.
            socket->deleteLater();
            emit connectionClosed();
        };
        connect(socket, &QTcpSocket::disconnected, this, forget);
        connect(socket, &QTcpSocket::errorOccurred, this, forget);
    }
}

void FakeHttpServer::readFrom(QTcpSocket* socket)
{
    // A request may arrive in pieces, and one read may hold several requests. What is incomplete
    // stays here for the next readyRead.
    m_buffers[socket] += socket->readAll();
    // Answering can close the socket, which drops its buffer: look it up anew
    // for every request.
    while (m_sockets.contains(socket)) {
        QByteArray& buffer = m_buffers[socket];
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        RecordedRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        const qsizetype question = request.target.indexOf('?');
        request.path = question < 0 ? request.target : request.target.left(question);
        request.rawQuery = question < 0 ? QByteArray() : request.target.mid(question + 1);
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                continue;
            }
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
                length = value.toLongLong();
            }
        }
        // Nothing is consumed until the whole body is there, so the headers are parsed again on
        // the next read. With the blank line found at 50 and a length of 10, 64 bytes are needed.
        if (buffer.size() < headerEnd + 4 + length) {
            return;
        }
        request.body = buffer.mid(headerEnd + 4, length);
        // Taken out before the signal and the answer, since either may end the connection and
        // erase the buffer this reference points to. Bytes of a following request stay for the
        // next turn.
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);
        emit requestReceived();
        answer(socket, request);
    }
}

FakeResponse FakeHttpServer::responseFor(const RecordedRequest& request)
{
    // A handler takes over completely: routes and queue are not looked at while one is set. A
    // route answers its path any number of times, while a queued response is used up by the first
    // request that no route matches.
    if (m_handler) {
        return m_handler(request);
    }
    if (const auto it = m_routes.find(request.path); it != m_routes.end()) {
        return it->second;
    }
    if (!m_queue.empty()) {
        FakeResponse next = std::move(m_queue.front());
        m_queue.pop_front();
        return next;
    }
    FakeResponse missing;
    missing.status = 404;
    return missing;
}

void FakeHttpServer::answer(QTcpSocket* socket, const RecordedRequest& request)
{
    FakeResponse response = responseFor(request);
    // The connection stays open without an answer. This is checked first, so hang wins over drop,
    // and drop over a delay.
    if (response.hang) {
        return;
    }
    if (response.drop) {
        socket->disconnectFromHost();
        return;
    }
    if (response.delay > 0) {
        // The socket may be deleted before the timer fires, which turns this pointer null and
        // skips the write. The delay is in seconds: 0.25 waits 250 ms.
        QPointer<QTcpSocket> target(socket);
        QTimer::singleShot(int(response.delay * 1000), this, [this, target, response] {
            if (target) {
                write(target, response);
            }
        });
        return;
    }
    write(socket, response);
}

void FakeHttpServer::write(QTcpSocket* socket, const FakeResponse& response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
        hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (response.streamed || response.endless) {
        // No length is added for a stream, so the closing of the connection marks the end of the
        // body.
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        m_streams[socket] = Stream{response.body, 0, response.endless};
        // While the head is still waiting to be sent this returns at once, and bytesWritten
        // carries the stream on.
        pump(socket);
        return;
    }
    // A length given among the headers is kept, so a response can announce a size other than that
    // of its body.
    if (!hasLength) {
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    head += "\r\n";
    socket->write(head + response.body);
    m_bodyBytesWritten += response.body.size();
}

void FakeHttpServer::pump(QTcpSocket* socket)
{
    const auto it = m_streams.find(socket);
    // Also reached for plain responses, which have no stream. Waiting until the socket has nothing
    // left to send keeps at most one chunk queued, so a slow reader holds the stream back.
    if (it == m_streams.end() || socket->bytesToWrite() > 0) {
        return;
    }
    Stream& stream = it->second;
    if (stream.endless) {
        // This kind of stream goes on until the connection ends and its entry is erased.
        socket->write(QByteArray(chunkSize, 'x'));
        m_bodyBytesWritten += chunkSize;
        return;
    }
    // Reached once the last chunk has left the write buffer. A body of 150000 bytes goes out as
    // 65536, 65536 and 18928, then the connection closes. The entry is erased first because
    // disconnecting may run the cleanup at once, which would leave the iterator dangling.
    if (stream.sent >= stream.body.size()) {
        m_streams.erase(it);
        socket->disconnectFromHost();
        return;
    }
    const QByteArray chunk = stream.body.mid(stream.sent, chunkSize);
    stream.sent += chunk.size();
    socket->write(chunk);
    m_bodyBytesWritten += chunk.size();
}

} // namespace vt::test
