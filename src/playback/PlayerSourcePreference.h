#pragma once

#include "core/MusicSnapshot.h"

#include <QString>

#include <optional>

namespace vt {

// The user's stored choice of player, as restored at start-up.
struct PlayerSourcePreference {
    // The stored text under "provider"; the system Now Playing choice and any
    // unknown text restore as automatic.
    static MusicProviderChoice saved(const std::optional<QString>& stored);
};

} // namespace vt
