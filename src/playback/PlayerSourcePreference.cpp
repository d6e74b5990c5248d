/*
 * Restores the saved player choice; absent text is read as "automatic" before parsing, so it needs
 * no separate case.
 */
#include "PlayerSourcePreference.h"

namespace vt {

MusicProviderChoice PlayerSourcePreference::saved(const std::optional<QString>& stored)
{
    const auto choice = fromRaw<MusicProviderChoice>(stored.value_or(QStringLiteral("automatic")));
    if (!choice || *choice == MusicProviderChoice::system) {
        return MusicProviderChoice::automatic;
    }
    return *choice;
}

} // namespace vt
