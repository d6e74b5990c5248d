/*
 * Translates MPRIS names by lookup and by path prefix, passing on unchanged what it does not
 * recognise. contentItemIdentifier() tests for the identifier that bundleIdentifier() returns, not
 * for the raw desktop entry, so the lookup has to come first.
 */
#include "PlayerIdentity.h"

#include <array>
#include <utility>

namespace vt::PlayerIdentity {

namespace {

// MPRIS desktop entries of players known by another identifier.
const std::array<std::pair<QLatin1StringView, QString>, 1> knownPlayers{{
    {QLatin1StringView("spotify"), spotify},
}};

} // namespace

std::optional<QString> bundleIdentifier(const QString& desktopEntry)
{
    if (desktopEntry.isEmpty()) {
        return std::nullopt;
    }
    // The match is exact and case-sensitive: "Spotify" would come back as it is.
    for (const auto& [entry, bundle] : knownPlayers) {
        if (desktopEntry == entry) {
            return bundle;
        }
    }
    return desktopEntry;
}

std::optional<QString> contentItemIdentifier(const std::optional<QString>& bundleIdentifier, const QString& trackID)
{
    if (trackID.isEmpty() || trackID == QLatin1StringView("/org/mpris/MediaPlayer2/TrackList/NoTrack")) {
        return std::nullopt;
    }
    // An empty optional equals no string, so a player without an identifier keeps its raw track
    // id.
    if (bundleIdentifier == spotify) {
        // "/com/spotify/track/<id>" names the track "spotify:track:<id>".
        static const QString trackPath = QStringLiteral("/com/spotify/track/");
        // The size check leaves a bare prefix as it is, rather than making a URI without an id.
        if (trackID.startsWith(trackPath) && trackID.size() > trackPath.size()) {
            return QStringLiteral("spotify:track:") + trackID.mid(trackPath.size());
        }
    }
    return trackID;
}

} // namespace vt::PlayerIdentity
