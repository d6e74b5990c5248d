/*
 * Checks where an app cover comes from and what gets cached, by running the resolver against local
 * servers and scripted player sources. The resolver tests build a Rig, route addresses to
 * one-coloured images and call load() or remote(); the colour of the result tells which place
 * supplied it, and the counters tell which places were asked. An automatic load starts with the
 * report's own cover, goes on to Music and Now Playing, then the Spotify address and last the
 * catalog, and a wide enough cover ends it early. The last test fills the cache directly.
 */
#include "artwork/AppArtworkResolver.h"
#include "artwork/ArtworkCache.h"
#include "core/CoverImage.h"
#include "core/UserError.h"
#include "support/EventLoop.h"
#include "support/FakeHttpServer.h"
#include "support/FakeHttpsServer.h"
#include "support/ManualClock.h"
#include "support/ShortPaletteBitmap.h"
#include "support/SolidPng.h"
#include "support/TestCertificates.h"

#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <array>

using namespace vt;
using vt::test::FakeHttpServer;
using vt::test::FakeHttpsServer;
using vt::test::FakeResponse;
using vt::test::ManualClock;
using vt::test::TestCertificates;

namespace {

QByteArray png(int width, QColor color)
{
    return test::solidPng({width, width}, color);
}

FakeResponse image(int width, QColor color)
{
    FakeResponse response;
    response.headers = {{"Content-Type", "image/png"}};
    response.body = png(width, color);
    return response;
}

// CRC-32 as PNG chunks use it, worked out bit by bit. It starts from all ones and is inverted at
// the end; without both steps the result would not match what a decoder expects.
quint32 crc32(QByteArrayView data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, so the
            // polynomial is mixed in only for a set bit, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// A valid PNG whose header claims 30000 × 30000 pixels.
QByteArray pngClaiming30000()
{
    QByteArray bytes = png(1, Qt::red);
    // Signature (8), length (4), "IHDR" (4), width (4), height (4), ...
    qToBigEndian<quint32>(30000, bytes.data() + 16);
    qToBigEndian<quint32>(30000, bytes.data() + 20);
    // The checksum covers the chunk type and its 13 data bytes: 17 bytes from offset 12, so it is
    // stored at 29. Left stale, it would let a decoder refuse the file as damaged, and the size
    // limit would go untested.
    qToBigEndian<quint32>(crc32(QByteArrayView(bytes).sliced(12, 17)), bytes.data() + 29);
    return bytes;
}

// Gives an invalid colour for a missing image, so a comparison with an expected colour fails
// instead of reading an empty optional.
QColor colorOf(const std::optional<QImage>& image)
{
    return image ? image->pixelColor(0, 0) : QColor();
}

// Script and log of the two player sources: the tests set the replies, and the coroutines below
// count how often they were asked. It is passed by pointer and must outlive each running reply.
struct Calls {
    int music = 0;
    int nowPlaying = 0;
    std::optional<QByteArray> musicBytes;
    bool musicThrows = false;
    std::optional<QImage> nowPlayingImage;
    std::optional<CancelToken> cancelDuringNowPlaying;
};

// The call is counted before the throw, so a failing one still shows in the log. The exception is
// kept in the task and reaches the resolver when it awaits the reply.
QCoro::Task<std::optional<QByteArray>> musicReply(Calls* calls)
{
    ++calls->music;
    if (calls->musicThrows) {
        throw UserError(QStringLiteral("Music is not running."));
    }
    co_return calls->musicBytes;
}

QCoro::Task<std::optional<QImage>> nowPlayingReply(Calls* calls)
{
    ++calls->nowPlaying;
    // Cancels while the load is waiting for this reply and still delivers an image, so the
    // resolver has to notice the cancellation after the await.
    if (calls->cancelDuringNowPlaying) {
        calls->cancelDuringNowPlaying->cancel();
    }
    co_return calls->nowPlayingImage;
}

// A resolver wired to a fake HTTPS server that serves covers and the
// catalog search, with scripted Music and Now Playing sources.
struct Rig {
    ManualClock clock;
    FakeHttpsServer https;
    FakeHttpServer plain;
    HttpClient session{RedirectPolicy::follow, clock};
    ArtworkCache cache;
    Calls calls;
    // Declared last and so destroyed first, while the session, clock and cache it was built with
    // are still there.
    std::unique_ptr<AppArtworkResolver> resolver;

    Rig()
    {
        Endpoints endpoints;
        endpoints.catalogSearch = https.url(QStringLiteral("/"));
        // The loopback address is listed as an image host, so that covers from the fake server go
        // through the widening of addresses too.
        endpoints.imageHosts = {QStringLiteral("images.example"), QStringLiteral("127.0.0.1")};
        session.setExtraCaCertificates(TestCertificates::trusted());
        AppArtworkResolver::Sources sources;
        sources.musicArtwork = [this](QString, CancelToken) { return musicReply(&calls); };
        sources.nowPlaying = [this](MusicSnapshot, CancelToken) { return nowPlayingReply(&calls); };
        resolver = std::make_unique<AppArtworkResolver>(endpoints, session, clock, sources, cache);
        // Covers travel over a session of the resolver's own, so the test certificate has to be
        // added to both sessions; without it the TLS handshakes with the fake server would fail.
        resolver->coverSession().setExtraCaCertificates(TestCertificates::trusted());
    }

    QUrl cover(const QString& path) const { return https.url(path); }

    std::optional<QImage> load(const MusicSnapshot& snapshot, AppArtworkSource source = AppArtworkSource::automatic,
                               std::optional<QUrl> spotify = std::nullopt, CancelToken token = {})
    {
        return test::await(resolver->load(snapshot, source, std::move(spotify), token));
    }

    int requests() const { return int(https.http().requests().size()); }
};

MusicSnapshot song(PlaybackSource source = PlaybackSource::system)
{
    MusicSnapshot snapshot;
    snapshot.source = source;
    snapshot.trackID = QStringLiteral("track-1");
    snapshot.title = QStringLiteral("Harbour Lights");
    snapshot.artist = QStringLiteral("The Tidewater Band");
    snapshot.album = QStringLiteral("Low Tide");
    return snapshot;
}

// The first hit differs only by its title, a live version, and points to a wrong address; the
// second is the song with its artist in lower case. A matcher has to compare titles and ignore
// case in the artist name to end up at the given cover.
QByteArray searchReply(const QUrl& cover)
{
    return "{\"resultCount\":2,\"results\":["
           "{\"trackName\":\"Harbour Lights (Live)\",\"artistName\":\"The Tidewater Band\","
           "\"collectionName\":\"Low Tide\",\"artworkUrl100\":\"https://127.0.0.1:1/wrong/100x100bb.jpg\"},"
           "{\"trackName\":\"Harbour Lights\",\"artistName\":\"the tidewater band\",\"collectionName\":\"Low Tide\","
           "\"artworkUrl100\":\""
        + cover.toEncoded() + "\"}]}";
}

} // namespace

TEST(AppArtworkResolverTest, WideReportBytesNeedNoRequestAndAreCached)
{
    Rig rig;
    rig.https.http().route("/spotify.png", image(640, Qt::green));
    MusicSnapshot snapshot = song();
    snapshot.artworkData = png(640, Qt::red);
    snapshot.artworkURL = rig.cover(QStringLiteral("/report.png"));

    const auto first = rig.load(snapshot, AppArtworkSource::automatic, rig.cover(QStringLiteral("/spotify.png")));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 640);
    EXPECT_EQ(colorOf(first), QColor(Qt::red));
    EXPECT_EQ(rig.requests(), 0);
    EXPECT_EQ(rig.calls.music + rig.calls.nowPlaying, 0);
    EXPECT_EQ(rig.cache.count(), 1);
    // Cost is the size of the decoded pixels at 4 bytes each, here 1,638,400, not that of the PNG.
    EXPECT_EQ(rig.cache.totalCost(), 640 * 640 * 4);

    // The cached cover comes back without decoding or asking anyone; without
    // the bytes the key is the same, so the cache must answer.
    snapshot.artworkData.reset();
    const auto second = rig.load(snapshot, AppArtworkSource::automatic, rig.cover(QStringLiteral("/spotify.png")));
    EXPECT_EQ(colorOf(second), QColor(Qt::red));
    EXPECT_EQ(rig.requests(), 0);
}

TEST(AppArtworkResolverTest, NarrowReportImagesKeepTheirPlaceAndAreNotCached)
{
    Rig rig;
    rig.https.http().route("/report.png", image(300, Qt::blue));
    rig.https.http().route("/spotify.png", image(300, Qt::green));
    MusicSnapshot snapshot = song(PlaybackSource::appleMusic);
    snapshot.artworkData = png(300, Qt::red);
    snapshot.artworkURL = rig.cover(QStringLiteral("/report.png"));

    // Equal widths: the bytes stay ahead of the address and of Spotify; an
    // image exists, so Music, Now Playing and the catalog are not asked.
    const auto result = rig.load(snapshot, AppArtworkSource::automatic, rig.cover(QStringLiteral("/spotify.png")));
    EXPECT_EQ(colorOf(result), QColor(Qt::red));
    EXPECT_EQ(rig.https.http().requestCount("/report.png"), 1);
    EXPECT_EQ(rig.https.http().requestCount("/spotify.png"), 1);
    EXPECT_EQ(rig.https.http().requestCount("/search"), 0);
    EXPECT_EQ(rig.calls.music + rig.calls.nowPlaying, 0);
    EXPECT_EQ(rig.cache.count(), 0);

    // A wider Spotify cover wins.
    rig.https.http().route("/spotify.png", image(640, Qt::green));
    EXPECT_EQ(colorOf(rig.load(snapshot, AppArtworkSource::automatic, rig.cover(QStringLiteral("/spotify.png")))),
              QColor(Qt::green));
    EXPECT_EQ(rig.https.http().requestCount("/report.png"), 2);
}

TEST(AppArtworkResolverTest, MusicThenNowPlayingOnlyWhileThereIsNoImage)
{
    Rig rig;
    rig.https.http().route("/search", FakeResponse::json(R"({"results":[]})"));

    // A narrow Music cover ends the player steps: Now Playing is not asked.
    rig.calls.musicBytes = png(300, Qt::red);
    EXPECT_EQ(colorOf(rig.load(song(PlaybackSource::appleMusic))), QColor(Qt::red));
    EXPECT_EQ(rig.calls.music, 1);
    EXPECT_EQ(rig.calls.nowPlaying, 0);
    EXPECT_EQ(rig.https.http().requestCount("/search"), 0);

    // A failing Music call counts as nothing; a wide Now Playing cover then
    // ends the search before the Spotify address.
    rig.calls.musicThrows = true;
    rig.calls.nowPlayingImage = QImage(700, 700, QImage::Format_RGB32);
    rig.calls.nowPlayingImage->fill(Qt::blue);
    MusicSnapshot other = song(PlaybackSource::appleMusic);
    other.trackID = QStringLiteral("track-2");
    EXPECT_EQ(colorOf(rig.load(other, AppArtworkSource::automatic, rig.cover(QStringLiteral("/spotify.png")))),
              QColor(Qt::blue));
    EXPECT_EQ(rig.calls.music, 2);
    EXPECT_EQ(rig.calls.nowPlaying, 1);
    EXPECT_EQ(rig.requests(), 0);

    // Other players never ask Music.
    MusicSnapshot system = song(PlaybackSource::system);
    // A separate track, so the blue cover from the load before cannot answer; the Now Playing
    // count going from 1 to 2 confirms that the sources were asked.
    system.trackID = QStringLiteral("track-3");
    rig.load(system);
    EXPECT_EQ(rig.calls.music, 2);
    EXPECT_EQ(rig.calls.nowPlaying, 2);
}

TEST(AppArtworkResolverTest, CatalogIsTheLastResortAndMatchesTheSong)
{
    Rig rig;
    rig.https.http().route("/search", FakeResponse::json(searchReply(rig.cover(QStringLiteral("/art/100x100bb.jpg")))));
    // The catalog names a 100 pixel thumbnail, and the resolver changes that part of the address
    // to 1000x1000bb. Only the large version has a route, so a result proves the change was made.
    rig.https.http().route("/art/1000x1000bb.jpg", image(1000, Qt::magenta));
    rig.https.http().route("/spotify.png", FakeResponse{404});

    const auto result = rig.load(song(), AppArtworkSource::automatic, rig.cover(QStringLiteral("/spotify.png")));
    EXPECT_EQ(colorOf(result), QColor(Qt::magenta));
    EXPECT_EQ(rig.calls.nowPlaying, 1);
    const auto& requests = rig.https.http().requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].path, "/spotify.png");
    EXPECT_EQ(requests[1].path, "/search");
    EXPECT_EQ(requests[1].rawQuery, "term=Harbour%20Lights%20The%20Tidewater%20Band&entity=song&limit=25");
    EXPECT_EQ(requests[2].path, "/art/1000x1000bb.jpg");
    EXPECT_EQ(rig.cache.count(), 1);
}

TEST(AppArtworkResolverTest, CatalogTermKeepsPlusAndAmpersand)
{
    Rig rig;
    rig.https.http().route("/search", FakeResponse::json(R"({"results":[]})"));
    MusicSnapshot snapshot = song();
    snapshot.title = QStringLiteral("Rock & Roll + Café");
    snapshot.artist = QStringLiteral("A=B?");
    EXPECT_FALSE(rig.load(snapshot, AppArtworkSource::appleCatalog));
    ASSERT_EQ(rig.https.http().requestCount("/search"), 1);
    // A bare & would split the query and a bare + is commonly read as a space, so both are
    // escaped, as are = and ?. The é becomes its two UTF-8 bytes, C3 A9.
    EXPECT_EQ(rig.https.http().requests()[0].rawQuery,
              "term=Rock%20%26%20Roll%20%2B%20Caf%C3%A9%20A%3DB%3F&entity=song&limit=25");
}

TEST(AppArtworkResolverTest, EachSourceTriesOnlyItsOwnPlaces)
{
    Rig rig;
    // The places that can answer have different colours, so the result shows which one was used.
    rig.https.http().route("/report.png", image(640, Qt::blue));
    rig.https.http().route("/spotify.png", image(300, Qt::green));
    rig.https.http().route("/search", FakeResponse::json(searchReply(rig.cover(QStringLiteral("/art/100x100bb.jpg")))));
    rig.https.http().route("/art/1000x1000bb.jpg", image(640, Qt::magenta));
    rig.calls.musicBytes = png(640, Qt::yellow);
    rig.calls.nowPlayingImage = QImage(640, 640, QImage::Format_RGB32);
    MusicSnapshot snapshot = song(PlaybackSource::appleMusic);
    snapshot.artworkData = png(640, Qt::red);
    snapshot.artworkURL = rig.cover(QStringLiteral("/report.png"));

    // The catalog alone, even with a report cover at hand.
    EXPECT_EQ(colorOf(rig.load(snapshot, AppArtworkSource::appleCatalog, rig.cover(QStringLiteral("/spotify.png")))),
              QColor(Qt::magenta));
    EXPECT_EQ(rig.https.http().requestCount("/report.png") + rig.https.http().requestCount("/spotify.png"), 0);

    // Spotify with a Music report: only the Spotify address, never the catalog.
    rig.https.http().route("/spotify.png", FakeResponse{404});
    EXPECT_FALSE(rig.load(snapshot, AppArtworkSource::spotify, rig.cover(QStringLiteral("/spotify.png"))));
    EXPECT_EQ(rig.https.http().requestCount("/spotify.png"), 1);
    EXPECT_EQ(rig.https.http().requestCount("/report.png"), 0);
    EXPECT_EQ(rig.https.http().requestCount("/search"), 1);
    EXPECT_EQ(rig.calls.music + rig.calls.nowPlaying, 0);

    // Spotify with a Spotify report: the report's cover counts.
    snapshot.source = PlaybackSource::spotify;
    // With the bytes gone, the address is the report's only cover; blue shows that it is used now
    // that the report comes from Spotify itself.
    snapshot.artworkData.reset();
    EXPECT_EQ(colorOf(rig.load(snapshot, AppArtworkSource::spotify, rig.cover(QStringLiteral("/spotify.png")))),
              QColor(Qt::blue));
    EXPECT_EQ(rig.calls.music + rig.calls.nowPlaying, 0);
}

TEST(AppArtworkResolverTest, PlainHttpAddressesAreRefusedWithoutConnecting)
{
    Rig rig;
    rig.plain.route("/cover.png", image(640, Qt::red));
    MusicSnapshot snapshot = song();
    snapshot.artworkURL = rig.plain.url(QStringLiteral("/cover.png"));
    EXPECT_FALSE(test::await(rig.resolver->remote(rig.plain.url(QStringLiteral("/cover.png")))));
    EXPECT_FALSE(rig.load(snapshot, AppArtworkSource::spotify, rig.plain.url(QStringLiteral("/cover.png"))));
    // Gives a connection made late the time to arrive; without it the zeros below could be read
    // too early.
    test::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(rig.plain.requests().size(), 0);
    EXPECT_EQ(rig.plain.closedConnections() + rig.plain.openConnections(), 0);
    EXPECT_EQ(rig.https.acceptedConnections(), 0);
}

TEST(AppArtworkResolverTest, RedirectsMustStayOnHttps)
{
    Rig rig;
    rig.plain.route("/cover.png", image(640, Qt::red));
    rig.https.http().route("/moved.png",
                           FakeResponse::redirect(302, rig.cover(QStringLiteral("/cover.png")).toEncoded()));
    rig.https.http().route("/cover.png", image(640, Qt::blue));
    rig.https.http().route("/downgrade.png",
                           FakeResponse::redirect(302, rig.plain.url(QStringLiteral("/cover.png")).toEncoded()));

    EXPECT_EQ(colorOf(test::await(rig.resolver->remote(rig.cover(QStringLiteral("/moved.png"))))), QColor(Qt::blue));
    // The target would serve a valid image, so the empty result comes from refusing the step down
    // to plain HTTP.
    EXPECT_FALSE(test::await(rig.resolver->remote(rig.cover(QStringLiteral("/downgrade.png")))));
    EXPECT_EQ(rig.plain.requests().size(), 0);
}

TEST(AppArtworkResolverTest, ImageHostAddressesAreWidenedThenTriedAsGiven)
{
    Rig rig;
    rig.https.http().route("/a/cover=w60-h60-l90", image(60, Qt::red));
    const auto result = test::await(rig.resolver->remote(rig.cover(QStringLiteral("/a/cover=w60-h60-l90"))));
    EXPECT_EQ(colorOf(result), QColor(Qt::red));
    const auto& requests = rig.https.http().requests();
    ASSERT_EQ(requests.size(), 2);
    // Width and height of 60 are raised to 1200 and the rest of the suffix stays. That address has
    // no route here, so the one given is tried second.
    EXPECT_EQ(requests[0].path, "/a/cover=w1200-h1200-l90");
    EXPECT_EQ(requests[1].path, "/a/cover=w60-h60-l90");

    const QStringList hosts{QStringLiteral("googleusercontent.com"), QStringLiteral("yt3.ggpht.com")};
    struct Case {
        const char* given;
        std::vector<const char*> expected;
    };
    // The expected addresses stand in the order they are tried. Names under googleusercontent.com
    // match in any letter case, but only after a dot, so evilgoogleusercontent.com does not;
    // yt3.ggpht.com matches itself and not sub.yt3.ggpht.com. Plain HTTP, hosts not on the list
    // and addresses without a size part come back unchanged, as a single entry.
    const std::vector<Case> cases{
        {"https://lh3.googleusercontent.com/x=w60-h60-l90-rj",
         {"https://lh3.googleusercontent.com/x=w1200-h1200-l90-rj",
          "https://lh3.googleusercontent.com/x=w60-h60-l90-rj"}},
        {"https://LH3.GoogleUserContent.com/x=s120",
         {"https://LH3.GoogleUserContent.com/x=s1200", "https://LH3.GoogleUserContent.com/x=s120"}},
        {"https://yt3.ggpht.com/y=s88-c", {"https://yt3.ggpht.com/y=s1200-c", "https://yt3.ggpht.com/y=s88-c"}},
        {"https://sub.yt3.ggpht.com/y=s88", {"https://sub.yt3.ggpht.com/y=s88"}},
        {"https://evilgoogleusercontent.com/x=s60", {"https://evilgoogleusercontent.com/x=s60"}},
        {"https://googleusercontent.com/x", {"https://googleusercontent.com/x"}},
        {"http://lh3.googleusercontent.com/x=s60", {"http://lh3.googleusercontent.com/x=s60"}},
        {"https://i.scdn.co/image/ab67=s60", {"https://i.scdn.co/image/ab67=s60"}},
    };
    for (const Case& c : cases) {
        QList<QUrl> expected;
        for (const char* text : c.expected) {
            expected.append(QUrl(QString::fromLatin1(text)));
        }
        EXPECT_EQ(AppArtworkResolver::artworkURLs(QUrl(QString::fromLatin1(c.given)), hosts), expected) << c.given;
    }
}

TEST(AppArtworkResolverTest, OversizedAndUndecodableCoversGiveNothing)
{
    Rig rig;
    // Streamed without a length: only a cap enforced while the body arrives
    // ends this request, since the clock never moves.
    FakeResponse endless;
    endless.endless = true;
    rig.https.http().route("/endless.png", endless);
    // Announces more than the limit; refused before any body arrives.
    rig.https.http().route("/huge.png", FakeResponse{200, {{"Content-Length", "25000000"}}, {}});
    // Small to download, but 30000 × 30000 pixels at 4 bytes would take 3.6 GB once decoded, so
    // the claimed size has to be refused.
    rig.https.http().route("/claims.png", FakeResponse{200, {}, pngClaiming30000()});
    rig.https.http().route("/text.png", FakeResponse{200, {}, "not an image"});

    EXPECT_FALSE(test::await(rig.resolver->remote(rig.cover(QStringLiteral("/endless.png")))));
    // The server can write ahead of what the client has taken, through socket buffers, so the
    // bound is set loosely; it only shows that the stream was cut off.
    EXPECT_LT(rig.https.http().bodyBytesWritten(), 40 * 1024 * 1024);
    EXPECT_FALSE(test::await(rig.resolver->remote(rig.cover(QStringLiteral("/huge.png")))));
    EXPECT_FALSE(test::await(rig.resolver->remote(rig.cover(QStringLiteral("/claims.png")))));
    EXPECT_FALSE(test::await(rig.resolver->remote(rig.cover(QStringLiteral("/text.png")))));
    EXPECT_FALSE(CoverImage::decode(pngClaiming30000()));

    // Report bytes that are refused count as no image; the next step runs.
    rig.https.http().route("/spotify.png", image(640, Qt::green));
    MusicSnapshot snapshot = song(PlaybackSource::spotify);
    snapshot.artworkData = pngClaiming30000();
    EXPECT_EQ(colorOf(rig.load(snapshot, AppArtworkSource::spotify, rig.cover(QStringLiteral("/spotify.png")))),
              QColor(Qt::green));
}

TEST(AppArtworkResolverTest, ReportBytesAndDownloadsComeOut32Bit)
{
    Rig rig;
    rig.https.http().route("/short.bmp", FakeResponse{200, {}, test::shortPaletteBitmap()});
    MusicSnapshot snapshot = song();
    snapshot.artworkData = test::shortPaletteBitmap();
    const auto fromBytes = rig.load(snapshot);
    ASSERT_TRUE(fromBytes);
    EXPECT_EQ(fromBytes->format(), QImage::Format_RGB32);
    const auto downloaded = test::await(rig.resolver->remote(rig.cover(QStringLiteral("/short.bmp"))));
    ASSERT_TRUE(downloaded);
    EXPECT_EQ(downloaded->format(), QImage::Format_RGB32);
}

TEST(AppArtworkResolverTest, SlowCoverStopsAfterFourSeconds)
{
    Rig rig;
    FakeResponse hang;
    hang.hang = true;
    rig.https.http().route("/slow.png", hang);

    // Two levels: the outer one is empty while the coroutine runs, the inner one is empty when it
    // finished without a cover.
    std::optional<std::optional<QImage>> outcome;
    // Takes everything as parameters, which a coroutine copies into its frame. Captures would stay
    // in the lambda object instead.
    auto run = [](AppArtworkResolver* resolver, QUrl url,
                  std::optional<std::optional<QImage>>* out) -> QCoro::Task<void> {
        *out = co_await resolver->remote(std::move(url));
    };
    auto task = run(rig.resolver.get(), rig.cover(QStringLiteral("/slow.png")), &outcome);
    // The request must have arrived before the clock moves, or the 3.9 seconds could pass before
    // the time limit is running.
    ASSERT_TRUE(test::pumpUntil([&] { return rig.https.http().requestCount("/slow.png") == 1; }));
    rig.clock.advance(3.9);
    test::pumpUntil([] { return false; }, 100);
    EXPECT_FALSE(outcome);
    rig.clock.advance(0.1);
    ASSERT_TRUE(test::pumpUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(*outcome);
}

TEST(AppArtworkResolverTest, CancelledLoadGivesAndCachesNothing)
{
    Rig rig;
    CancelToken token;
    // Copies of a token share their state, so cancelling this one cancels the token handed to
    // load().
    rig.calls.cancelDuringNowPlaying = token;
    rig.calls.nowPlayingImage = QImage(640, 640, QImage::Format_RGB32);
    EXPECT_FALSE(rig.load(song(), AppArtworkSource::automatic, rig.cover(QStringLiteral("/spotify.png")), token));
    EXPECT_EQ(rig.cache.count(), 0);
    EXPECT_EQ(rig.requests(), 0);
}

TEST(AppArtworkResolverTest, CacheKeysOfDifferentSongsNeverCollide)
{
    MusicSnapshot a = song();
    // Joined with a bare bar, a and b would both read a|b|c. The title of c ends in a backslash,
    // which would run into the separator if only bars were escaped.
    a.title = QStringLiteral("a|b");
    a.artist = QStringLiteral("c");
    MusicSnapshot b = song();
    b.title = QStringLiteral("a");
    b.artist = QStringLiteral("b|c");
    MusicSnapshot c = song();
    c.title = QStringLiteral("a\\");
    c.artist = QStringLiteral("|b|c");
    const std::array keys{AppArtworkResolver::cacheKey(AppArtworkSource::automatic, a, std::nullopt),
                          AppArtworkResolver::cacheKey(AppArtworkSource::automatic, b, std::nullopt),
                          AppArtworkResolver::cacheKey(AppArtworkSource::automatic, c, std::nullopt)};
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_NE(keys[0], keys[2]);
    EXPECT_NE(keys[1], keys[2]);
    EXPECT_NE(AppArtworkResolver::cacheKey(AppArtworkSource::automatic, a, std::nullopt),
              AppArtworkResolver::cacheKey(AppArtworkSource::appleCatalog, a, std::nullopt));

    Rig rig;
    rig.https.http().route("/spotify.png", image(640, Qt::green));
    // The first two loads each ask the server, so b does not get a's cover; the third repeats a
    // and is answered from the cache.
    rig.load(a, AppArtworkSource::spotify, rig.cover(QStringLiteral("/spotify.png")));
    rig.load(b, AppArtworkSource::spotify, rig.cover(QStringLiteral("/spotify.png")));
    EXPECT_EQ(rig.https.http().requestCount("/spotify.png"), 2);
    rig.load(a, AppArtworkSource::spotify, rig.cover(QStringLiteral("/spotify.png")));
    EXPECT_EQ(rig.https.http().requestCount("/spotify.png"), 2);
}

TEST(ArtworkCacheTest, KeepsFortyEntriesWithin64MiB)
{
    // The cost is given to insert() separately, so a single pixel is enough for entries of any
    // stated cost and the test needs little memory.
    const QImage tiny(1, 1, QImage::Format_RGB32);
    ArtworkCache cache;
    for (int i = 0; i < 41; ++i) {
        cache.insert(QString::number(i), tiny, 1000);
    }
    EXPECT_EQ(cache.count(), 40);
    EXPECT_FALSE(cache.image(QStringLiteral("0")));
    EXPECT_TRUE(cache.image(QStringLiteral("1")));

    // 1200-pixel covers cost 5,760,000 each: eleven fit in 64 MiB, and the
    // least recently used go first.
    ArtworkCache covers;
    // Twelve covers would come to 69,120,000 and eleven to 63,360,000, against a limit of
    // 67,108,864, so the twelfth insert pushes one out.
    const qint64 cost = 1200LL * 1200 * 4;
    for (int i = 0; i < 12; ++i) {
        covers.insert(QString::number(i), tiny, cost);
        // Looking up 0 marks it as used after 1 to 5, which leaves 1 as the oldest when room is
        // needed.
        if (i == 5) {
            covers.image(QStringLiteral("0"));
        }
    }
    EXPECT_EQ(covers.count(), 11);
    EXPECT_LE(covers.totalCost(), ArtworkCache::defaultCostLimit);
    EXPECT_TRUE(covers.image(QStringLiteral("0")));
    EXPECT_FALSE(covers.image(QStringLiteral("1")));

    // One cover larger than the whole budget is not kept.
    covers.insert(QStringLiteral("giant"), tiny, ArtworkCache::defaultCostLimit + 1);
    EXPECT_FALSE(covers.image(QStringLiteral("giant")));
    // Turning the giant away must not push out the covers already there.
    EXPECT_EQ(covers.count(), 11);
}
