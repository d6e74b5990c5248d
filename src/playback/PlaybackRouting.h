#pragma once

#include "SystemMediaTransport.h"
#include "core/MusicSnapshot.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vt {

// Pure decisions between the player readers and the player model.
struct PlaybackRouting {
    // The one report to follow among those read in one refresh: the first
    // playing one, else the one of the previous report's player, else the
    // first. A system report of a player that also reported directly is
    // dropped as a duplicate.
    static std::optional<MusicSnapshot> select(const std::vector<std::optional<MusicSnapshot>>& reports,
                                               const std::optional<MusicSnapshot>& previous);

    // A system Now Playing report that may stand in for the chosen player.
    static std::optional<MusicSnapshot> selectedPlayerFallback(const std::optional<MusicSnapshot>& report,
                                                               MusicProviderChoice preference);

    // Why `command` cannot be sent to the player of `snapshot`; none when it can.
    static std::optional<QString> unavailableReason(SystemMediaTransport::Command command,
                                                    const MusicSnapshot& snapshot, std::optional<double> position);

    // The Spotifast executable's arguments for `command`.
    static QStringList spotifastArguments(SystemMediaTransport::Command command, std::optional<double> position);

    // The bundle identifier of a report as routing sees it; none for a system
    // report that names none.
    static std::optional<QString> bundleIdentifier(const MusicSnapshot& report);
};

} // namespace vt
