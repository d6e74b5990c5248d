#pragma once

#include <QDBusConnection>
#include <QObject>

#include <memory>
#include <optional>

namespace vt {

// One running application per user. The first instance owns the session-bus
// name "app.versetide.Versetide" and answers its Reopen method; a later
// launch finds the name taken and asks that instance to reopen instead.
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
    // Asks the instance that owns the name to reopen; waits for its answer
    // (running the event loop meanwhile) up to the timeout. True when it
    // answered.
    bool requestReopen(int timeoutMs = 5000);

signals:
    // Another launch asked this instance to come forward.
    void reopenRequested();

private:
    class Adaptor;

    QDBusConnection m_bus;
    std::unique_ptr<Adaptor> m_adaptor;
    std::optional<Claim> m_claim;
};

} // namespace vt
