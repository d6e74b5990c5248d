#pragma once

#include "core/EnumText.h"

namespace vt {

// Where cover art may come from.
enum class AppArtworkSource {
    // The player's report, Music, Now Playing, the Spotify address, then the catalog.
    automatic,
    // The catalog only.
    appleCatalog,
    // The report's cover (Spotify reports only) and the Spotify address.
    spotify,
};

template <>
struct EnumText<AppArtworkSource> {
    static constexpr std::array<std::pair<AppArtworkSource, const char*>, 3> cases{{
        {AppArtworkSource::automatic, "automatic"},
        {AppArtworkSource::appleCatalog, "appleCatalog"},
        {AppArtworkSource::spotify, "spotify"},
    }};
};

} // namespace vt
