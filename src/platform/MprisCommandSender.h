#pragma once

#include "MprisBus.h"
#include "NowPlayingSession.h"

#include <QDBusConnection>

#include <optional>

namespace vt {

// Turns a Now Playing command into the MPRIS call of a player, when the
// player's properties say it can take it.
class MprisCommandSender {
public:
    explicit MprisCommandSender(QDBusConnection bus);

    // Blocks until the player answers; true when it accepted the call. The
    // properties should be freshly read: CanControl and the track may change
    // without a signal.
    bool send(const MprisPlayer& player, NowPlayingCommand command, std::optional<double> position) const;

private:
    QDBusConnection m_bus;
};

} // namespace vt
