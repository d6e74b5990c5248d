/*
 * Runs the live lyric services and the player model against one local server, to check which lyric
 * source is asked, in what order, and what the user is told. A test sets its routes, and a key if
 * it needs one, on a Rig and then calls start, which feeds in a fixed song and waits for the
 * lyrics. Afterwards it reads the model's status and provider along with the requests the server
 * recorded. The order is the backend, then Spicy Lyrics directly with a stored key, then LRCLIB.
 */
#include "model/LiveServices.h"

#include "core/UserError.h"
#include "lyrics/SpicyKeyStore.h"
#include "model/PlayerModel.h"
#include "support/EventLoop.h"
#include "support/FakeHttpServer.h"
#include "support/InMemorySecureStore.h"
#include "support/ManualClock.h"
#include "support/TempDefaults.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::FakeHttpServer;
using vt::test::FakeResponse;

namespace {

// The two IDs differ in their first character alone, so a response or path meant for one can't
// pass for the other.
const QString trackA = QStringLiteral("0123456789abcdefABCDEF");
const QString trackB = QStringLiteral("1123456789abcdefABCDEF");
// Begins with the prefix the Rig sets as spicyKeyPrefix.
const QString key = QStringLiteral("pk_tst_0123456789abcdefghijklmnopqrstuvwxyz");

// The data file is written for trackA; putting the wanted ID in its place lets one file serve as
// the answer for either track.
QByteArray spicyLines(const QString& id)
{
    QFile file(QStringLiteral(VT_TEST_DATA_DIR "/spicy-line.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().replace(trackA.toLatin1(), id.toLatin1());
}

// Title, artist, album and duration equal those of the song that start reports, so the record
// matches it. It has two lines, which tells it apart from the Spicy data when a test counts them.
QByteArray lrclibRecord()
{
    const QJsonObject record{{QStringLiteral("trackName"), QStringLiteral("Song")},
                             {QStringLiteral("artistName"), QStringLiteral("Artist")},
                             {QStringLiteral("albumName"), QStringLiteral("Album")},
                             {QStringLiteral("duration"), 200},
                             {QStringLiteral("instrumental"), false},
                             {QStringLiteral("syncedLyrics"), QStringLiteral("[00:01.00]one\n[00:02.00]two")}};
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

// The backend's answer to a catalog lookup: the first ID is the main one, and the full list gives
// the candidates in order.
QByteArray resolved(const QStringList& ids)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("trackID"), ids.value(0)},
                                     {QStringLiteral("trackIDs"), QJsonArray::fromStringList(ids)}})
        .toJson(QJsonDocument::Compact);
}

// Takes the report by value, so the coroutine keeps its own copy and does not depend on the
// caller's.
QCoro::Task<std::optional<MusicSnapshot>> reportOf(MusicSnapshot report)
{
    co_return report;
}

QCoro::Task<std::optional<MusicSnapshot>> nothing()
{
    co_return std::nullopt;
}

// One fake server stands in for the lyrics backend, Spicy Lyrics and LRCLIB;
// the report comes from a fake reader and everything after it is real.
struct Rig {
    FakeHttpServer server;
    test::ManualClock clock;
    test::TempDefaults temp;
    test::InMemorySecureStore store;
    Endpoints endpoints;
    // Declared after the server, clock, settings and store that they use, so they are destroyed
    // before them; the model goes first, then the services it was made from.
    std::unique_ptr<LiveServices> live;
    std::unique_ptr<PlayerModel> model;

    // Without the backend its endpoint stays unset, as in a build that has none; the other
    // addresses still point at the server or at test values.
    explicit Rig(bool withBackend = true)
    {
        endpoints.lrclib = server.url(QStringLiteral("/"));
        endpoints.spicyApi = server.url(QStringLiteral("/api"));
        endpoints.spicyProfileSite = QUrl(QStringLiteral("https://profiles.spicy.test"));
        endpoints.spicyKeyPrefix = QStringLiteral("pk_tst");
        endpoints.spicyKeyPrefixAlt = QStringLiteral("sk_tst");
        if (withBackend) {
            endpoints.lyricsBackend = server.url(QStringLiteral("/"));
        }
        // LRCLIB can answer in each test unless a route is replaced, so whether it is used depends
        // on the sources ahead of it.
        server.route("/api/get", FakeResponse::json(lrclibRecord()));
        server.route("/api/search", FakeResponse::json("[]"));
    }

    // Call it last, once routes and key are in place, because it runs the whole refresh. An
    // assertion that fails in here ends this function but not the calling test.
    void start()
    {
        live = std::make_unique<LiveServices>(LiveServicesOptions{endpoints, &clock, &temp.defaults(), &store});
        PlayerServices services = live->services();
        MusicSnapshot song{.source = PlaybackSource::system,
                           .trackID = QStringLiteral("com.kaset:Song"),
                           .title = QStringLiteral("Song"),
                           .artist = QStringLiteral("Artist"),
                           .album = QStringLiteral("Album"),
                           .duration = 200,
                           .position = 5,
                           .isPlaying = true};
        song.sourceBundleIdentifier = QStringLiteral("com.kaset");
        // Only the Kaset reader below reports a song. The direct reader fails and the other two
        // find nothing, so the test does not depend on any player on the machine.
        services.readDirect = [](PlayerServices::Player) -> QCoro::Task<MusicSnapshot> {
            throw UserError(QStringLiteral("not here"));
        };
        services.readSpotifast = [] { return nothing(); };
        services.readNowPlaying = [] { return nothing(); };
        services.readKaset = [song] { return reportOf(song); };
        // No Spotify ID comes from the player side, so the candidates have to come from the
        // backend's resolve route.
        services.resolveSpotifastID = [](MusicSnapshot) -> QCoro::Task<std::optional<QString>> {
            co_return std::nullopt;
        };
        services.resolveArtwork = [](MusicSnapshot, AppArtworkSource, std::optional<QUrl>,
                                     CancelToken) -> QCoro::Task<std::optional<QImage>> { co_return std::nullopt; };
        model = std::make_unique<PlayerModel>(services, temp.defaults(), clock);
        bool done = false;
        // The lambda is a temporary that is gone before the coroutine ends, so model and flag are
        // passed as arguments, which the coroutine copies into its frame; captures would dangle.
        [](PlayerModel* m, bool* d) -> QCoro::Task<void> {
            co_await m->refresh();
            *d = true;
        }(model.get(), &done);
        ASSERT_TRUE(test::pumpUntil([&] { return done; }));
        // Waits for ready as well as for the refresh to return, so that the tests read the final
        // status and not one from the middle of the search.
        ASSERT_TRUE(test::pumpUntil([&] { return model->presentation() == PlaybackPresentation::ready(); }));
    }
};

} // namespace

TEST(LiveServicesTest, ThePublicBackendAnswersFirst)
{
    Rig rig;
    rig.server.route("/v1/public/resolve", FakeResponse::json(resolved({trackA})));
    rig.server.route("/v1/public/lyrics/" + trackA.toLatin1(), FakeResponse::json(spicyLines(trackA)));
    rig.start();
    EXPECT_TRUE(rig.model->spicyStatus().startsWith(QStringLiteral("Connected · ")))
        << rig.model->spicyStatus().toStdString();
    EXPECT_EQ(rig.model->spicyStatus(), QStringLiteral("Connected · ") + rig.model->lyrics().provider);
    EXPECT_FALSE(rig.model->lyrics().lines.isEmpty());
    EXPECT_EQ(rig.model->status(), QString());
    EXPECT_EQ(rig.server.requestCount("/api/get"), 0) << "LRCLIB is only the fallback";
}

TEST(LiveServicesTest, WithoutAKeyLrclibStandsIn)
{
    Rig rig;
    // Two candidates are named, but no lyrics route is set for either, so the backend is asked
    // once for each and gives no lyrics. With no key stored, LRCLIB is next.
    rig.server.route("/v1/public/resolve", FakeResponse::json(resolved({trackA, trackB})));
    rig.start();
    EXPECT_EQ(rig.model->spicyStatus(), QStringLiteral("Add a publishable key; using LRCLIB."));
    EXPECT_EQ(rig.model->lyrics().provider, QStringLiteral("LRCLIB"));
    EXPECT_EQ(rig.model->lyrics().lines.size(), 2);
    EXPECT_EQ(rig.server.requestCount("/v1/public/lyrics/" + trackA.toLatin1()), 1);
    EXPECT_EQ(rig.server.requestCount("/v1/public/lyrics/" + trackB.toLatin1()), 1);
}

TEST(LiveServicesTest, AStoredKeyAsksSpicyLyricsDirectlyForTheSecondCandidate)
{
    Rig rig;
    rig.server.route("/v1/public/resolve", FakeResponse::json(resolved({trackA, trackB})));
    // The direct address is the server's /api, so these requests differ by path from the backend's
    // /v1/public/lyrics/. A route is set for trackB alone, so success means that the search went
    // on past trackA.
    rig.server.route("/api/v1/lyrics/" + trackB.toLatin1(), FakeResponse::json(spicyLines(trackB)));
    // Saved through a store built on the same settings, secure store and endpoints that start
    // hands to the services, and before start, so the first search finds it.
    SpicyKeyStore(rig.temp.defaults(), rig.store, rig.endpoints).save(key);
    rig.start();
    EXPECT_TRUE(rig.model->spicyStatus().startsWith(QStringLiteral("Connected · ")))
        << rig.model->spicyStatus().toStdString();
    // Finds the first direct request, whichever track it was for, and checks that it carried the
    // key.
    const auto direct = std::find_if(rig.server.requests().begin(), rig.server.requests().end(),
                                     [](const auto& r) { return r.path.startsWith("/api/v1/lyrics/"); });
    ASSERT_NE(direct, rig.server.requests().end());
    EXPECT_EQ(direct->header("Authorization"), (QStringLiteral("Bearer ") + key).toLatin1());
    EXPECT_FALSE(rig.temp.fileContents().contains(key.toLatin1())) << "the key stays out of the settings file";
}

TEST(LiveServicesTest, ACatalogFailureGoesStraightToLrclib)
{
    Rig rig;
    // The lookup itself fails here, so there is no track ID to ask with. The key is stored all the
    // same, to show that it doesn't lead to a direct request.
    rig.server.route("/v1/public/resolve", FakeResponse::json("{}", 503));
    SpicyKeyStore(rig.temp.defaults(), rig.store, rig.endpoints).save(key);
    rig.start();
    EXPECT_EQ(rig.model->spicyStatus(), QStringLiteral("Catalog service failed (HTTP 503). · LRCLIB fallback"));
    EXPECT_EQ(rig.model->lyrics().provider, QStringLiteral("LRCLIB"));
    for (const auto& request : rig.server.requests()) {
        // Matches the backend's lyrics path as well as the direct one, so neither may have been
        // asked.
        EXPECT_FALSE(request.path.contains("/lyrics/")) << request.path.constData();
    }
}

TEST(LiveServicesTest, ABuildWithoutTheBackendSaysSoAndUsesLrclib)
{
    Rig rig(false);
    rig.start();
    EXPECT_EQ(rig.model->spicyStatus(),
              QStringLiteral("Private lyrics connection unavailable on this build; using LRCLIB."));
    EXPECT_EQ(rig.model->lyrics().provider, QStringLiteral("LRCLIB"));
    // With no backend address the lookup is left out altogether, not tried and failed.
    EXPECT_EQ(rig.server.requestCount("/v1/public/resolve"), 0);
}
