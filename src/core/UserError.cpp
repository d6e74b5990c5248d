/*
 * Builds the user-facing errors: UserError keeps one sentence as both QString and UTF-8, and
 * NetworkError picks its sentence from its Kind. Code that catches either can show message() or
 * log what() without knowing the cause.
 */
#include "UserError.h"

namespace vt {

// m_utf8 is made from the member m_message, since the parameter has been moved from by then. This
// relies on m_message being declared before m_utf8.
UserError::UserError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{
}

NetworkError::NetworkError(Kind kind) : UserError(sentence(kind)), m_kind(kind)
{
}

QString NetworkError::sentence(Kind kind)
{
    switch (kind) {
    case Kind::timedOut:
        return QStringLiteral("The request timed out.");
    case Kind::cannotConnect:
        return QStringLiteral("Could not connect to the server.");
    case Kind::hostNotFound:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case Kind::connectionLost:
        return QStringLiteral("The network connection was lost.");
    case Kind::badServerResponse:
        return QStringLiteral("The server returned a bad response.");
    case Kind::cannotParseResponse:
        return QStringLiteral("The response could not be parsed.");
    case Kind::cancelled:
        return QStringLiteral("The request was cancelled.");
    case Kind::secureConnectionFailed:
        return QStringLiteral("An SSL error has occurred and a secure connection to the server cannot be made.");
    case Kind::notConnected:
        return QStringLiteral("The Internet connection appears to be offline.");
    case Kind::responseTooLarge:
        return QStringLiteral("The response was larger than allowed.");
    case Kind::insecureAddress:
        return QStringLiteral("The request was refused because the address is not secure.");
    case Kind::other:
        return QStringLiteral("The network request failed.");
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler can warn when a new Kind has no sentence.
    return {};
}

} // namespace vt
