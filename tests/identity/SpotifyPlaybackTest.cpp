/*
 * Decodes replies about the playing track and checks when they agree with what the player
 * reported, since an identifier, artist list or artwork address is given only on agreement. The
 * test starts from a reply and a report that match and then spoils single fields. Two ways of
 * matching are told apart, an exact one on identifier, title and duration and a fuzzy one that
 * also looks at artists and album, so a case aimed at one of them must first make the other fail.
 */
#include "identity/SpotifyPlayback.h"

#include "support/SpotifyReplies.h"

#include <gtest/gtest.h>

using namespace vt;
using vt::test::currentlyPlaying;
using vt::test::spotifyReport;
using vt::test::spotifyTrackId;

namespace {

// Has to differ from spotifyTrackId, so that a report carrying it fails the exact test.
const QByteArray otherId = "7ouMYWpwJ422jRcDASZB7P";

} // namespace

TEST(SpotifyPlaybackTest, AReplyMatchesExactlyOrLikeTheHistory)
{
    const auto playback = SpotifyPlayback::decode(currentlyPlaying());
    const QString id = QString::fromLatin1(spotifyTrackId);

    MusicSnapshot exact = spotifyReport();
    EXPECT_EQ(playback.matchingID(exact), id);

    // Letter case fails the exact test; the fuzzy one still agrees.
    MusicSnapshot cased = spotifyReport(QStringLiteral("SONG"));
    EXPECT_EQ(playback.matchingID(cased), id);
    // Fuzzy needs the artists and album too.
    MusicSnapshot wrongArtist = cased;
    wrongArtist.artist = QStringLiteral("Someone");
    EXPECT_EQ(playback.matchingID(wrongArtist), std::nullopt);
    // The exact test needs only the identifier, the title and the duration.
    MusicSnapshot exactOtherArtist = exact;
    exactOtherArtist.artist = QStringLiteral("Someone");
    EXPECT_EQ(playback.matchingID(exactOtherArtist), id);
    MusicSnapshot tooLong = exactOtherArtist;
    // The wrong artist already rules out the fuzzy test, so the duration alone decides here.
    tooLong.duration = 201.01;
    EXPECT_EQ(playback.matchingID(tooLong), std::nullopt);

    MusicSnapshot music = exact;
    music.source = PlaybackSource::appleMusic;
    EXPECT_EQ(playback.matchingID(music), std::nullopt);
    MusicSnapshot spotifast = cased;
    spotifast.source = PlaybackSource::system;
    // Not a Spotify identifier, so the match has to be fuzzy. For a system report the bundle
    // identifier then decides whether the player is accepted.
    spotifast.trackID = QStringLiteral("Song|Ana, Ben|Album");
    spotifast.sourceBundleIdentifier = QStringLiteral("spotifast.local-ipc");
    EXPECT_EQ(playback.matchingID(spotifast), id);
    MusicSnapshot nowPlaying = spotifast;
    nowPlaying.sourceBundleIdentifier = QStringLiteral("com.spotify.client");
    EXPECT_EQ(playback.matchingID(nowPlaying), id);
    nowPlaying.sourceBundleIdentifier = QStringLiteral("com.example.player");
    EXPECT_EQ(playback.matchingID(nowPlaying), std::nullopt);

    // The artwork of a Spotify report must be of that very track.
    MusicSnapshot otherTrack = exactOtherArtist;
    otherTrack.trackID = QStringLiteral("spotify:track:") + QString::fromLatin1(otherId);
    otherTrack.artist = exact.artist;
    // The restored artist lets the fuzzy test pass, but the artwork is withheld because the report
    // names another track.
    EXPECT_EQ(playback.matchingID(otherTrack), id);
    EXPECT_EQ(playback.matchingArtworkURL(otherTrack), std::nullopt);
    EXPECT_EQ(playback.matchingArtworkURL(spotifast), QUrl(QStringLiteral("https://i.example/640")));

    // A local file, then a missing, a null and a malformed identifier. Title, artists and album
    // still agree, so it is the item itself that gets refused.
    for (const QByteArray& item :
         {QByteArray(currentlyPlaying()).replace("\"is_local\":false", "\"is_local\":true"),
          QByteArray(currentlyPlaying()).replace(QByteArray("\"id\":\"" + spotifyTrackId + "\","), ""),
          QByteArray(currentlyPlaying()).replace(QByteArray("\"id\":\"" + spotifyTrackId + "\""), "\"id\":null"),
          currentlyPlaying("spotify:track:" + spotifyTrackId)}) {
        const auto other = SpotifyPlayback::decode(item);
        EXPECT_EQ(other.matchingID(exact), std::nullopt) << item.constData();
        EXPECT_EQ(other.matchingArtists(exact), std::nullopt);
    }

    // Artist names are trimmed and empty ones dropped.
    const auto spaced = SpotifyPlayback::decode(
        currentlyPlaying(spotifyTrackId, "{\"name\":\" Ana \\n\"},{\"name\":\"\"},{\"name\":\"Ben\"}"));
    EXPECT_EQ(spaced.matchingArtists(exact), QStringLiteral("Ana, Ben"));
    // Trimming does not carry over to the fuzzy test: SONG rules out the exact one, and this reply
    // then fails.
    EXPECT_EQ(spaced.matchingID(cased), std::nullopt);

    const auto noImages = SpotifyPlayback::decode(
        "{\"item\":{\"id\":\"" + spotifyTrackId
        + "\",\"name\":\"Song\",\"duration_ms\":200000,\"artists\":[{\"name\":\" \"}],\"album\":{\"name\":\"Album\","
          "\"images\":[{\"url\":\"http://i.example/1000\",\"width\":1000},{\"url\":\"https://i.example/x\"}]}}}");
    // The exact test needs no artists, so a blank one costs only the artist list. The larger image
    // is passed over for its http address, and the https one is taken although it gives no width.
    EXPECT_EQ(noImages.matchingID(exact), id);
    EXPECT_EQ(noImages.matchingArtists(exact), std::nullopt);
    EXPECT_EQ(noImages.matchingArtworkURL(exact), QUrl(QStringLiteral("https://i.example/x")));

    // A null item and an absent one both decode to no item instead of throwing.
    EXPECT_FALSE(SpotifyPlayback::decode("{\"item\":null}").item);
    EXPECT_FALSE(SpotifyPlayback::decode("{}").item);
}
