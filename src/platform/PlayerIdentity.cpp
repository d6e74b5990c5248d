#include "PlayerIdentity.h"

#include <array>
#include <utility>

namespace vt::PlayerIdentity {

namespace {

constexpr std::array<std::pair<const char*, const char*>, 1> knownPlayers{{
    {"spotify", "com.spotify.client"},
}};

const QString spotifyBundle = QStringLiteral("com.spotify.client");

} // namespace

std::optional<QString> bundleIdentifier(const QString& desktopEntry)
{
    if (desktopEntry.isEmpty()) {
        return std::nullopt;
    }
    for (const auto& [entry, bundle] : knownPlayers) {
        if (desktopEntry == QLatin1StringView(entry)) {
            return QString::fromLatin1(bundle);
        }
    }
    return desktopEntry;
}

std::optional<QString> contentItemIdentifier(const std::optional<QString>& bundleIdentifier, const QString& trackID)
{
    if (trackID.isEmpty() || trackID == QLatin1StringView("/org/mpris/MediaPlayer2/TrackList/NoTrack")) {
        return std::nullopt;
    }
    if (bundleIdentifier == spotifyBundle) {
        // "/com/spotify/track/<id>" names the track "spotify:track:<id>".
        static const QString trackPath = QStringLiteral("/com/spotify/track/");
        if (trackID.startsWith(trackPath) && trackID.size() > trackPath.size()) {
            return QStringLiteral("spotify:track:") + trackID.mid(trackPath.size());
        }
    }
    return trackID;
}

} // namespace vt::PlayerIdentity
