#pragma once

#include <QDBusConnection>
#include <QObject>

#include <memory>
#include <optional>

namespace vt {

// One running application per user. The first instance owns the session-bus
// name "app.versetide.Versetide" and answers its Reopen method; a later
// launch finds the name taken and asks that instance to reopen instead,
// handing over the activation token it was started with, if any, through
// ReopenWithActivationToken.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* serviceName = "app.versetide.Versetide";
    static constexpr const char* objectPath = "/app/versetide/Versetide";
    static constexpr const char* interfaceName = "app.versetide.Versetide";

    enum class Claim {
        // This instance owns the name and answers Reopen.
        primary,
        // Another instance owns it.
        secondary,
        // No session bus: the instance runs on its own.
        unavailable,
    };

    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Tries once to own the name; later calls give the first answer.
    Claim claim();
    // Asks the instance that owns the name to reopen, passing on the
    // launch's activation token (XDG_ACTIVATION_TOKEN; empty for none); waits
    // for its answer (running the event loop meanwhile) up to the timeout.
    // True when it answered.
    bool requestReopen(const QString& activationToken = {}, int timeoutMs = 5000);

    // A token fit to hand to the compositor: short, printable ASCII;
    // anything else becomes no token.
    static QString checkedToken(const QString& token);

signals:
    // Another launch asked this instance to come forward, with the token
    // that lets it take the focus on Wayland (empty for none).
    void reopenRequested(const QString& activationToken);

private:
    class Adaptor;

    QDBusConnection m_bus;
    std::unique_ptr<Adaptor> m_adaptor;
    std::optional<Claim> m_claim;
};

} // namespace vt
