#pragma once

#include "PlayerServices.h"

#include "core/MusicSnapshot.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace vt {

// One read of the players for the user's choice: the report the pass settles
// on, or the sentence that says why there is none. It keeps nothing between
// passes.
namespace PlayerReadPass {

struct Choice {
    // Direct player automation is on.
    bool enabled = false;
    MusicProviderChoice provider = MusicProviderChoice::automatic;
    // The report the last pass settled on, for routing between players.
    std::optional<MusicSnapshot> previous;
};

struct Outcome {
    std::optional<MusicSnapshot> report;
    // Shown instead of the song when there is no report.
    std::optional<QString> error;
};

// Stops between reads, giving no report, once `owner` is gone.
QCoro::Task<Outcome> read(PlayerServices services, Choice choice, QPointer<const QObject> owner);

} // namespace PlayerReadPass

} // namespace vt
