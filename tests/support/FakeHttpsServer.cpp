/*
 * Puts TLS in front of the plain HTTP server in m_http by relaying bytes and never parsing them.
 * accept() gives each encrypted client a Link with its own upstream socket; relayUp() carries
 * requests in and relayDown() carries replies out. The sockets' signals drive both directions, and
 * close() ends a link once its client disconnects.
 */
#include "FakeHttpsServer.h"

#include "TestCertificates.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

namespace vt::test {

namespace {

// Keeps the relay from buffering more than the client takes, so a streamed
// reply is paced by the client as it would be without TLS.
constexpr qint64 windowBytes = 256 * 1024;

} // namespace

// Doesn't own its sockets: whoever drops a Link must also delete both.
struct FakeHttpsServer::Link {
    QSslSocket* client = nullptr;
    QTcpSocket* upstream = nullptr;
    bool upstreamDone = false;
};

FakeHttpsServer::FakeHttpsServer()
{
    const TestCertificates& certificates = TestCertificates::shared();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificates.server);
    configuration.setPrivateKey(certificates.serverKey);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    // QSslServer queues a connection only after its handshake, so accept() sees no half-open TLS
    // clients.
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &FakeHttpsServer::accept);
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        qFatal("fake HTTPS server could not listen on 127.0.0.1");
    }
}

FakeHttpsServer::~FakeHttpsServer()
{
    // Disconnecting first matters: abort() can emit disconnected, and close() would then erase
    // from m_links during this loop.
    for (const auto& link : m_links) {
        link->client->disconnect(this);
        link->upstream->disconnect(this);
        link->client->abort();
        link->upstream->abort();
        link->client->deleteLater();
        link->upstream->deleteLater();
    }
}

quint16 FakeHttpsServer::port() const
{
    return m_server.serverPort();
}

QUrl FakeHttpsServer::url(const QString& pathAndQuery) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void FakeHttpsServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto* client = qobject_cast<QSslSocket*>(socket);
        if (!client) {
            socket->deleteLater();
            continue;
        }
        ++m_accepted;
        auto link = std::make_unique<Link>();
        // The lambdas keep this pointer. It stays valid when m_links grows, because only the
        // unique_ptrs move.
        Link* raw = link.get();
        raw->client = client;
        raw->upstream = new QTcpSocket(this);
        raw->upstream->setReadBufferSize(windowBytes);
        m_links.push_back(std::move(link));

        connect(client, &QSslSocket::readyRead, this, [this, raw] { relayUp(raw); });
        connect(client, &QSslSocket::encryptedBytesWritten, this, [this, raw] { relayDown(raw); });
        connect(client, &QSslSocket::disconnected, this, [this, raw] { close(raw); });
        connect(raw->upstream, &QTcpSocket::readyRead, this, [this, raw] { relayDown(raw); });
        connect(raw->upstream, &QTcpSocket::disconnected, this, [this, raw] {
            raw->upstreamDone = true;
            relayDown(raw);
        });
        raw->upstream->connectToHost(QHostAddress::LocalHost, m_http.port());
        // Picks up what the client sent before readyRead was connected. The upstream socket
        // buffers writes while it is still connecting.
        relayUp(raw);
    }
}

void FakeHttpsServer::relayUp(Link* link)
{
    const QByteArray data = link->client->readAll();
    if (!data.isEmpty()) {
        link->upstream->write(data);
    }
}

void FakeHttpsServer::relayDown(Link* link)
{
    // With 100 KiB pending, one more read of up to 256 KiB is allowed; at 256 KiB the loop stops
    // until encryptedBytesWritten calls again.
    while (link->client->encryptedBytesToWrite() + link->client->bytesToWrite() < windowBytes) {
        const QByteArray data = link->upstream->read(windowBytes);
        if (data.isEmpty()) {
            break;
        }
        link->client->write(data);
    }
    // A full window can leave reply bytes unread after upstream has closed, so the client is
    // disconnected only once they are drained. This may run close() and free the link, so nothing
    // may use it afterwards.
    if (link->upstreamDone && link->upstream->bytesAvailable() == 0) {
        link->client->disconnectFromHost();
    }
}

void FakeHttpsServer::close(Link* link)
{
    // Compares addresses only, so a link that is already gone is simply not found.
    const auto it = std::find_if(m_links.begin(), m_links.end(), [link](const auto& l) { return l.get() == link; });
    if (it == m_links.end()) {
        return;
    }
    link->client->disconnect(this);
    link->upstream->disconnect(this);
    link->upstream->abort();
    // Deferred because this runs inside the client's own signal.
    link->client->deleteLater();
    link->upstream->deleteLater();
    m_links.erase(it);
}

} // namespace vt::test
