/*
 * Checks the static functions of SpicyLyricsService that turn playback data into identifiers: a
 * track ID read from text, a track ID taken from a player's report, a text key for a recording,
 * and the public backend address. endpoints() and report() build the inputs, and the larger tests
 * walk a table whose row name is streamed into the failure message. Nothing is shared between
 * tests except constants, so they can run in any order. Refusal shows as std::nullopt for the two
 * ID functions and as an empty QUrl for the address.
 */
#include "lyrics/SpicyLyricsService.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vt;

namespace {

// Exactly 22 characters: ten digits, six lower-case and six upper-case letters. The length cases
// are cut from or added to this value, so changing its length would alter what they test.
const QString ID = QStringLiteral("0123456789abcdefABCDEF");

// Sets the link host and leaves the other fields at their defaults. Without the host, the link
// rows that expect an ID would fail.
Endpoints endpoints()
{
    Endpoints e;
    e.spotifyTrackLinkHost = QStringLiteral("open.spotify.com");
    return e;
}

struct TrackIDCase {
    const char* name;
    QString input;
    std::optional<QString> expected;
};

// Leaving out bundle means that the report names no source application, which is a case of its own
// below and not the same as an empty string.
MusicSnapshot report(PlaybackSource source, const QString& trackID, std::optional<QString> bundle = std::nullopt)
{
    MusicSnapshot snapshot;
    snapshot.source = source;
    snapshot.trackID = trackID;
    snapshot.sourceBundleIdentifier = std::move(bundle);
    return snapshot;
}

} // namespace

TEST(TrackIdentityTest, TrackIDReadsBareIdentifiersURIsAndLinksOnly)
{
    // Ends in the ID itself, so a row can append a query, a fragment, a slash or another segment
    // directly after it.
    const QString link = QStringLiteral("https://open.spotify.com/track/") + ID;
    const std::vector<TrackIDCase> cases{
        {"bare", ID, ID},
        {"uri", QStringLiteral("spotify:track:") + ID, ID},
        {"link", link, ID},
        {"link with query", link + QStringLiteral("?si=abc"), ID},
        {"link with fragment", link + QStringLiteral("#x"), ID},
        {"link with trailing slash", link + QStringLiteral("/"), ID},
        {"http link", QStringLiteral("http://open.spotify.com/track/") + ID, std::nullopt},
        {"capital scheme", QStringLiteral("HTTPS://open.spotify.com/track/") + ID, std::nullopt},
        {"other host", QStringLiteral("https://example.com/track/") + ID, std::nullopt},
        {"extra segment before track", QStringLiteral("https://open.spotify.com/intl-de/track/") + ID, std::nullopt},
        {"extra segment after id", link + QStringLiteral("/more"), std::nullopt},
        {"album link", QStringLiteral("https://open.spotify.com/album/") + ID, std::nullopt},
        {"capital uri prefix", QStringLiteral("SPOTIFY:TRACK:") + ID, std::nullopt},
        {"album uri", QStringLiteral("spotify:album:") + ID, std::nullopt},
        {"21 characters", ID.left(21), std::nullopt},
        {"23 characters", ID + QStringLiteral("a"), std::nullopt},
        {"underscore", ID.left(21) + QStringLiteral("_"), std::nullopt},
        {"hyphen", ID.left(21) + QStringLiteral("-"), std::nullopt},
        {"trailing space", ID + QStringLiteral(" "), std::nullopt},
        {"leading space", QStringLiteral(" ") + ID, std::nullopt},
        {"uri with bad id", QStringLiteral("spotify:track:") + ID.left(21), std::nullopt},
        {"non-ASCII letter", ID.left(21) + QChar(0x00E9), std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    // Rejected forms must give std::nullopt rather than a partial match. The 23-character row, for
    // instance, must not yield its first 22 characters.
    for (const auto& c : cases) {
        EXPECT_EQ(SpicyLyricsService::trackID(c.input, endpoints()), c.expected) << c.name;
    }
}

TEST(TrackIdentityTest, LinksNeedAConfiguredHost)
{
    // With the host cleared, the very link accepted in the table above is refused, while the URI
    // form still works because it names no host.
    Endpoints unset = endpoints();
    unset.spotifyTrackLinkHost.clear();
    EXPECT_EQ(SpicyLyricsService::trackID(QStringLiteral("https://open.spotify.com/track/") + ID, unset), std::nullopt);
    EXPECT_EQ(SpicyLyricsService::trackID(QStringLiteral("spotify:track:") + ID, unset), ID);
}

TEST(TrackIdentityTest, NativeSpotifyIDComesOnlyFromSpotifyReports)
{
    const QString uri = QStringLiteral("spotify:track:") + ID;
    const QString bundle = QStringLiteral("com.spotify.client");
    struct Case {
        const char* name;
        MusicSnapshot snapshot;
        std::optional<QString> expected;
    };
    // A system report may carry the ID text with or without the bundle identifier and a colon in
    // front, but it counts only when its bundle is Spotify's. A bare ID is refused here although
    // trackID() accepts one, so this function must not simply pass the text on.
    const std::vector<Case> cases{
        {"spotify uri", report(PlaybackSource::spotify, uri), ID},
        {"spotify title fallback", report(PlaybackSource::spotify, QStringLiteral("spotify:Some Song")), std::nullopt},
        {"now playing with bundle prefix", report(PlaybackSource::system, bundle + QLatin1Char(':') + uri, bundle), ID},
        {"now playing bare uri", report(PlaybackSource::system, uri, bundle), ID},
        {"now playing link",
         report(PlaybackSource::system, bundle + QStringLiteral(":https://open.spotify.com/track/") + ID, bundle), ID},
        {"now playing other bundle",
         report(PlaybackSource::system, bundle + QLatin1Char(':') + uri, QStringLiteral("com.apple.Music")),
         std::nullopt},
        {"now playing no bundle", report(PlaybackSource::system, bundle + QLatin1Char(':') + uri), std::nullopt},
        {"now playing bare id", report(PlaybackSource::system, ID, bundle), std::nullopt},
        {"now playing title text",
         report(PlaybackSource::system, bundle + QStringLiteral(":Song|Artist|Album"), bundle), std::nullopt},
        {"apple music", report(PlaybackSource::appleMusic, uri), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpicyLyricsService::nativeSpotifyID(c.snapshot, endpoints()), c.expected) << c.name;
    }
}

TEST(TrackIdentityTest, RecordingKeyRoundsHalvesAwayFromZero)
{
    const QChar us(0x1F);
    struct Case {
        double duration;
        const char* seconds;
    };
    // Halves move away from zero, so 2.5 gives 3 and -2.5 gives -3, and -0.4 gives "0" without a
    // minus sign. Values that are not finite or do not fit a signed 64-bit integer give "0". The
    // limits are uneven: -2^63 still fits, whereas 2^63 is one past the largest value.
    const std::vector<Case> cases{
        {179.5, "180"},
        {179.49, "179"},
        {-0.5, "-1"},
        {-0.4, "0"},
        {-0.0, "0"},
        {0.0, "0"},
        {2.5, "3"},
        {-2.5, "-3"},
        {1e300, "0"},
        {std::numeric_limits<double>::infinity(), "0"},
        {-std::numeric_limits<double>::infinity(), "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {-9223372036854775808.0, "-9223372036854775808"},
        {9223372036854775808.0, "0"},
    };
    for (const auto& c : cases) {
        MusicSnapshot snapshot;
        snapshot.title = QStringLiteral("A");
        snapshot.artist = QStringLiteral("B");
        snapshot.duration = c.duration;
        // The album is left unset, so its empty field puts two separators side by side before the
        // seconds.
        EXPECT_EQ(SpicyLyricsService::recordingKey(snapshot),
                  QStringLiteral("A") + us + QStringLiteral("B") + us + us + QLatin1String(c.seconds))
            << c.duration;
    }
}

TEST(TrackIdentityTest, RecordingKeyKeepsFieldsUnchanged)
{
    MusicSnapshot snapshot;
    snapshot.title = QStringLiteral(" Title ");
    snapshot.artist = QStringLiteral("ARTIST");
    snapshot.album = QStringLiteral("album\t");
    snapshot.duration = 61;
    const QString key = SpicyLyricsService::recordingKey(snapshot);
    // Splitting at the separator must give exactly four parts in the order title, artist, album,
    // seconds. Outer spaces, capitals and the tab survive, so differently written titles give
    // different keys.
    EXPECT_EQ(key.split(QChar(0x1F)),
              QStringList({QStringLiteral(" Title "), QStringLiteral("ARTIST"), QStringLiteral("album\t"),
                           QStringLiteral("61")}));
}

TEST(TrackIdentityTest, PublicBackendURLEndsInItsFixedPath)
{
    // A default Endpoints has no backend, which yields an empty address. The https base gains
    // /v1/public, and the same host over http is refused.
    Endpoints e;
    EXPECT_TRUE(SpicyLyricsService::publicBackendURL(e).isEmpty());
    e.lyricsBackend = QUrl(QStringLiteral("https://lyrics.example.org"));
    EXPECT_EQ(SpicyLyricsService::publicBackendURL(e), QUrl(QStringLiteral("https://lyrics.example.org/v1/public")));
    e.lyricsBackend = QUrl(QStringLiteral("http://lyrics.example.org"));
    EXPECT_TRUE(SpicyLyricsService::publicBackendURL(e).isEmpty());
}
