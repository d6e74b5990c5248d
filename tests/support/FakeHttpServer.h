#pragma once

#include "core/HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QUrl>

#include <deque>
#include <functional>
#include <map>

class QTcpSocket;

namespace vt::test {

struct RecordedRequest {
    QByteArray method;
    QByteArray target; // as sent: path and query
    QByteArray path;
    QByteArray rawQuery; // without the "?", still percent-encoded
    HttpHeaders headers; // in the order received
    QByteArray body;

    std::optional<QByteArray> header(QByteArrayView name) const;
};

struct FakeResponse {
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    // Real seconds to wait before answering.
    double delay = 0;
    // Never answer; the connection stays open until the client goes.
    bool hang = false;
    // Close the connection without answering.
    bool drop = false;
    // Send no Content-Length and stream the body, then close.
    bool streamed = false;
    // Stream filler bytes until the client goes.
    bool endless = false;

    static FakeResponse json(const QByteArray& body, int status = 200);
    static FakeResponse redirect(int status, const QByteArray& location);
};

// An HTTP/1.1 server on 127.0.0.1 with an ephemeral port. It records every
// request and answers from a handler, a per-path route or a queue, in that
// order; anything else gets 404.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    FakeHttpServer();
    ~FakeHttpServer() override;

    quint16 port() const;
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    void setHandler(std::function<FakeResponse(const RecordedRequest&)> handler);
    void route(const QByteArray& path, FakeResponse response);
    void enqueue(FakeResponse response);

    const QList<RecordedRequest>& requests() const { return m_requests; }
    int requestCount(const QByteArray& path) const;
    int openConnections() const { return int(m_sockets.size()); }
    int closedConnections() const { return m_closed; }
    qint64 bodyBytesWritten() const { return m_bodyBytesWritten; }

signals:
    void requestReceived();
    void connectionClosed();

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const RecordedRequest& request);
    void write(QTcpSocket* socket, const FakeResponse& response);
    void pump(QTcpSocket* socket);
    FakeResponse responseFor(const RecordedRequest& request);

    QTcpServer m_server;
    std::function<FakeResponse(const RecordedRequest&)> m_handler;
    std::map<QByteArray, FakeResponse> m_routes;
    std::deque<FakeResponse> m_queue;
    QList<RecordedRequest> m_requests;
    QSet<QTcpSocket*> m_sockets;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    struct Stream {
        QByteArray body;
        qsizetype sent = 0;
        bool endless = false;
    };
    std::map<QTcpSocket*, Stream> m_streams;
    int m_closed = 0;
    qint64 m_bodyBytesWritten = 0;
};

} // namespace vt::test
