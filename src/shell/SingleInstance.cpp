/*
 * Settles through the session bus which process is the running application, and carries a later
 * launch's request to it. claim() exports the adaptor and then asks for the bus name; the outcome
 * stays in m_claim, which the destructor reads to see whether there is anything to withdraw. A
 * launch that finds the name taken calls requestReopen(), whose message reaches the other
 * process's adaptor and leaves it as the reopenRequested signal.
 */
#include "SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace vt {

// The exported object: the request to reopen, bare or with the launch's
// activation token, and nothing else. The session bus admits only the
// user's own processes.
class SingleInstance::Adaptor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.versetide.Versetide")
public:
    explicit Adaptor(SingleInstance& owner) : m_owner(owner) {}

public slots:
    Q_SCRIPTABLE void Reopen() { emit m_owner.reopenRequested({}); }
    Q_SCRIPTABLE void ReopenWithActivationToken(const QString& token)
    {
        // The token comes from another process, so it is checked again on arrival; a refused one
        // still reopens, with an empty token.
        emit m_owner.reopenRequested(checkedToken(token));
    }

private:
    SingleInstance& m_owner;
};

SingleInstance::SingleInstance(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus))
{
}

SingleInstance::~SingleInstance()
{
    // The other outcomes have nothing left to undo, as claim() withdrew the object itself. The
    // adaptor is still alive here, since members are destroyed after this body.
    if (m_claim == Claim::primary) {
        m_bus.unregisterObject(QString::fromLatin1(objectPath));
        m_bus.unregisterService(QString::fromLatin1(serviceName));
    }
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_claim) {
        return *m_claim;
    }
    if (!m_bus.isConnected() || !m_bus.interface()) {
        m_claim = Claim::unavailable;
        return *m_claim;
    }
    // The object is in place before the name is taken, so a launch that
    // sees the name can call it at once.
    m_adaptor = std::make_unique<Adaptor>(*this);
    if (!m_bus.registerObject(QString::fromLatin1(objectPath), m_adaptor.get(),
                              QDBusConnection::ExportScriptableSlots)) {
        m_adaptor.reset();
        m_claim = Claim::unavailable;
        return *m_claim;
    }
    // Without queueing, a losing launch does not inherit the name when the owner exits; without
    // replacement, a later launch cannot take it over.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_bus.interface()->registerService(QString::fromLatin1(serviceName), QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_claim = Claim::primary;
        return *m_claim;
    }
    m_bus.unregisterObject(QString::fromLatin1(objectPath));
    m_adaptor.reset();
    m_claim = reply.isValid() ? Claim::secondary : Claim::unavailable;
    return *m_claim;
}

QString SingleInstance::checkedToken(const QString& token)
{
    constexpr qsizetype longest = 512;
    if (token.size() > longest) {
        return {};
    }
    for (const QChar c : token) {
        // Accepts 0x21 to 0x7E, so a space refuses the whole token: "ab c" becomes empty, not
        // "abc".
        if (c.unicode() <= u' ' || c.unicode() > u'~') {
            return {};
        }
    }
    return token;
}

bool SingleInstance::requestReopen(const QString& activationToken, int timeoutMs)
{
    if (!m_bus.isConnected()) {
        return false;
    }
    const QString token = checkedToken(activationToken);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
        token.isEmpty() ? QStringLiteral("Reopen") : QStringLiteral("ReopenWithActivationToken"));
    if (!token.isEmpty()) {
        call << token;
    }
    // An error or a timeout comes back as an error message, not a reply, and so gives false.
    const QDBusMessage answer = m_bus.call(call, QDBus::BlockWithGui, timeoutMs);
    return answer.type() == QDBusMessage::ReplyMessage;
}

} // namespace vt

#include "SingleInstance.moc"
