#pragma once

#include "core/Clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <exception>
#include <map>
#include <memory>

class QTcpSocket;

namespace vt {

class UrlOpener;

// The one-shot loopback HTTP server that receives the sign-in redirect. It
// opens the authorize page once it listens, answers every request with a short
// page, hands back the first valid authorization code and stops. Main thread.
class SpotifyCallbackListener : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 defaultPort = 8990;
    static constexpr int maxConnections = 8;
    static constexpr qsizetype maxRequestBytes = 16384;
    static constexpr double timeoutSeconds = 180;

    // Tests pass a free port of their own; the Host a callback must carry
    // follows the port.
    SpotifyCallbackListener(QString state, UrlOpener& opener, Clock& clock, quint16 port = defaultPort);
    ~SpotifyCallbackListener() override;

    // Listens, opens `authorizeUrl` in the browser and gives the code of the
    // first valid callback. Throws SpicyLyricsError for a busy port, a browser
    // that did not open and the time-out, or what finish() was given.
    QCoro::Task<QString> authorize(QUrl authorizeUrl);

    // Resumes the waiting authorize() at most once, then stops listening and
    // drops every connection.
    void finish(const QString& code);
    void finish(std::exception_ptr failure);

    bool isListening() const { return m_server.isListening(); }
    int openConnections() const { return int(m_connections.size()); }

private:
    struct Waiter;
    struct Connection {
        QByteArray buffer;
        bool replying = false;
        std::optional<QString> code;
    };

    void accept();
    void receive(QTcpSocket* socket);
    void respond(QTcpSocket* socket, Connection& connection);
    void replySent(QTcpSocket* socket);
    void close(QTcpSocket* socket);
    void teardown();
    void resume(std::shared_ptr<Waiter> waiter);

    QString m_state;
    UrlOpener& m_opener;
    Clock& m_clock;
    quint16 m_port;
    QTcpServer m_server;
    std::shared_ptr<Waiter> m_continuation;
    std::unique_ptr<ClockTimer> m_timeout;
    std::map<QTcpSocket*, Connection> m_connections;
    bool m_started = false;
};

} // namespace vt
