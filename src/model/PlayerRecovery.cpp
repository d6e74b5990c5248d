#include "PlayerRecovery.h"

#include "PlayerModel.h"

#include "platform/NetworkMonitor.h"
#include "platform/PowerEvents.h"

namespace vt {

PlayerRecovery::PlayerRecovery(PlayerModel& player, PowerEvents* power, NetworkMonitor* network, QObject* parent)
    : QObject(parent), m_player(&player)
{
    if (power) {
        connect(power, &PowerEvents::willSleep, this, [this] {
            if (m_player) {
                m_player->prepareForSleep();
            }
        });
        connect(power, &PowerEvents::didWake, this, [this] {
            if (m_player) {
                m_player->recoverPlayback();
            }
        });
    }
    if (network) {
        // Queued: the monitor may report from another thread, and the policy
        // is only touched on this one.
        connect(network, &NetworkMonitor::pathChanged, this, &PlayerRecovery::pathChanged, Qt::QueuedConnection);
    }
}

void PlayerRecovery::pathChanged(bool online)
{
    if (m_policy.update(online) && m_player) {
        m_player->recoverPlayback();
    }
}

} // namespace vt
