#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace vt {

// A failure that carries a ready sentence for the user; views show
// message() verbatim.
class UserError : public std::exception {
public:
    explicit UserError(QString message);

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The operation was cancelled through its CancelToken.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// A transport failure of an HTTP request. A reply with any status, 4xx and
// 5xx included, is not one.
class NetworkError : public UserError {
public:
    enum class Kind {
        timedOut,
        cannotConnect,
        hostNotFound,
        connectionLost,
        badServerResponse,
        cannotParseResponse,
        cancelled,
        secureConnectionFailed,
        notConnected,
        responseTooLarge,
        insecureAddress,
        other,
    };

    explicit NetworkError(Kind kind);

    Kind kind() const { return m_kind; }

    static QString sentence(Kind kind);

private:
    Kind m_kind;
};

} // namespace vt
