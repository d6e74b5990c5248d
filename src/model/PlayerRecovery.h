#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

namespace vt {

class NetworkMonitor;
class PlayerModel;
class PowerEvents;

// Remembers the last known network state; only a change from offline to
// online asks for a recovery (the first report is only recorded).
struct NetworkRecoveryPolicy {
    std::optional<bool> wasOnline;

    // Records `online` and answers whether it is a return of the network.
    bool update(bool online)
    {
        const std::optional<bool> previous = wasOnline;
        wasOnline = online;
        return previous == false && online;
    }
};

// Freezes the model for system sleep and brings it back on wake and when the
// network returns. Destroying it stops both observers.
class PlayerRecovery : public QObject {
    Q_OBJECT
public:
    PlayerRecovery(PlayerModel& player, PowerEvents* power, NetworkMonitor* network, QObject* parent = nullptr);

    const NetworkRecoveryPolicy& networkPolicy() const { return m_policy; }

private:
    void pathChanged(bool online);

    QPointer<PlayerModel> m_player;
    NetworkRecoveryPolicy m_policy;
};

} // namespace vt
