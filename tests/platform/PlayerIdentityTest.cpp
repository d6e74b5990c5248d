/*
 * Checks how an MPRIS player name becomes a bundle identifier and how a track path becomes a
 * content item identifier, which depends on that bundle identifier.
 */
#include "platform/PlayerIdentity.h"

#include <gtest/gtest.h>

using namespace vt;

namespace {

const QString spotifyID = QStringLiteral("0123456789abcdefABCDEF");

} // namespace

TEST(PlayerIdentityTest, mapsKnownPlayersAndSpotifyTrackPaths)
{
    EXPECT_EQ(PlayerIdentity::bundleIdentifier(QStringLiteral("spotify")), QStringLiteral("com.spotify.client"));
    EXPECT_EQ(PlayerIdentity::bundleIdentifier(QStringLiteral("mpv")), QStringLiteral("mpv"));
    EXPECT_FALSE(PlayerIdentity::bundleIdentifier(QString()));
    const std::optional<QString> spotify = QStringLiteral("com.spotify.client");
    EXPECT_EQ(PlayerIdentity::contentItemIdentifier(spotify, QStringLiteral("/com/spotify/track/") + spotifyID),
              QStringLiteral("spotify:track:") + spotifyID);
    // The path looks like Spotify's, but the player is mpv, so it must come back unchanged.
    EXPECT_EQ(PlayerIdentity::contentItemIdentifier(QStringLiteral("mpv"), QStringLiteral("/com/spotify/track/x")),
              QStringLiteral("/com/spotify/track/x"));
    // MPRIS uses this path to say that there is no current track, so it must not pass for an
    // identifier.
    EXPECT_FALSE(
        PlayerIdentity::contentItemIdentifier(spotify, QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")));
    EXPECT_FALSE(PlayerIdentity::contentItemIdentifier(std::nullopt, QString()));
}
