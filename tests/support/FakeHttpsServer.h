#pragma once

#include "FakeHttpServer.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslServer>
#include <QUrl>

#include <memory>

class QSslSocket;
class QTcpSocket;

namespace vt::test {

// HTTPS on 127.0.0.1: TLS with the test authority's server certificate in
// front of a FakeHttpServer, which scripts the replies and records the
// requests as usual. A client trusts it with TestCertificates::trusted().
class FakeHttpsServer : public QObject {
    Q_OBJECT
public:
    FakeHttpsServer();
    ~FakeHttpsServer() override;

    // The server behind TLS: routes, handler, queue and recorded requests.
    FakeHttpServer& http() { return m_http; }
    const FakeHttpServer& http() const { return m_http; }

    quint16 port() const;
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    // TLS connections that completed their handshake.
    int acceptedConnections() const { return m_accepted; }

private:
    struct Link;
    void accept();
    void relayUp(Link* link);
    void relayDown(Link* link);
    void close(Link* link);

    FakeHttpServer m_http;
    QSslServer m_server;
    std::vector<std::unique_ptr<Link>> m_links;
    int m_accepted = 0;
};

} // namespace vt::test
