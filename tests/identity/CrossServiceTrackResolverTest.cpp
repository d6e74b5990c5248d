/*
 * Drives the resolver over HTTP against a local fake server, with a clock the tests advance by
 * hand so that cache lifetimes can be checked to the second. A test routes a canned reply, asks
 * for candidates, then compares the returned identifiers or the thrown error. The server's request
 * count is the main witness: if it stays put, the answer came from the cache or the song was
 * turned away before any request.
 */
#include "identity/CrossServiceTrackResolver.h"
#include "identity/DecodingError.h"
#include "support/EventLoop.h"
#include "support/FakeHttpServer.h"
#include "support/ManualClock.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

using namespace vt;
using vt::test::FakeHttpServer;
using vt::test::FakeResponse;

namespace {

const QByteArray idA = "4uLU6hMCjMI75M1A2tKUQC";
const QByteArray idB = "7ouMYWpwJ422jRcDASZB7P";
const QByteArray idC = "0VjIjW4GlUZAMYd2vXMi3b";
const QByteArray idD = "3n3Ppam7vgaVa1iaRUc9Lp";
const QByteArray idE = "6habFhsOp2NvshLv26DqMb";

const QByteArray resolvePath = "/base/v1/public/resolve";

MusicSnapshot song(const QString& title = QStringLiteral("Song"), double duration = 200.5)
{
    MusicSnapshot snapshot;
    snapshot.title = title;
    snapshot.artist = QStringLiteral("Artist");
    // The request test expects this null QString to reach the server as an empty JSON string, not
    // as null or a missing key.
    snapshot.album = QString();
    snapshot.duration = duration;
    return snapshot;
}

struct Fixture {
    // Members are initialised before this body runs, so the resolver is built while lyricsBackend
    // is still unset, and the tests rely on it seeing the later change. Declared last, it is also
    // destroyed before the server, endpoints and clock.
    Fixture() { endpoints.lyricsBackend = server.url(QStringLiteral("/base")); }

    QStringList ask(const MusicSnapshot& snapshot) { return test::await(resolver.candidates(snapshot)); }

    FakeHttpServer server;
    Endpoints endpoints;
    test::ManualClock clock;
    CrossServiceTrackResolver resolver{endpoints, clock};
};

QStringList ids(std::initializer_list<QByteArray> list)
{
    QStringList out;
    for (const auto& id : list) {
        out.append(QString::fromLatin1(id));
    }
    return out;
}

} // namespace

TEST(CrossServiceTrackResolverTest, ItPostsTheSongAndCachesTheAnswerForAnHour)
{
    Fixture f;
    // idA arrives both as trackID and inside trackIDs, yet the expected list holds it once, in
    // first place. The unknown member must not upset decoding.
    f.server.route(
        resolvePath,
        FakeResponse::json("{\"trackID\":\"" + idA + "\",\"trackIDs\":[\"" + idA + "\",\"" + idB + "\"],\"extra\":1}"));
    EXPECT_EQ(f.ask(song()), ids({idA, idB}));
    ASSERT_EQ(f.server.requests().size(), 1);
    const auto& request = f.server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, resolvePath);
    EXPECT_EQ(request.header("content-type"), "application/json");
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body.size(), 4);
    EXPECT_EQ(body.value(QStringLiteral("title")).toString(), QStringLiteral("Song"));
    EXPECT_EQ(body.value(QStringLiteral("artist")).toString(), QStringLiteral("Artist"));
    EXPECT_TRUE(body.value(QStringLiteral("album")).isString());
    EXPECT_EQ(body.value(QStringLiteral("album")).toString(), QString());
    EXPECT_EQ(body.value(QStringLiteral("duration")).toDouble(), 200.5);

    f.clock.advance(3599);
    EXPECT_EQ(f.ask(song()), ids({idA, idB}));
    EXPECT_EQ(f.ask(song()), ids({idA, idB})) << "a cached answer is served again, not handed over";
    EXPECT_EQ(f.server.requests().size(), 1);

    // The entry is still fresh at 3599, so only the invalidation explains the second request. The
    // new answer starts its own hour: after the next advance its age is exactly 3600, which
    // already counts as expired.
    f.resolver.invalidate(song());
    EXPECT_EQ(f.ask(song()), ids({idA, idB}));
    EXPECT_EQ(f.server.requests().size(), 2);

    f.clock.advance(3600);
    EXPECT_EQ(f.ask(song()), ids({idA, idB}));
    EXPECT_EQ(f.server.requests().size(), 3);
}

TEST(CrossServiceTrackResolverTest, AnAnswerWithoutIdentifiersIsCachedForAMinute)
{
    // The reason not_in_the_table counts as an ordinary empty answer, unlike the reasons in the
    // next test, which throw.
    for (const QByteArray& reply : {QByteArray("{}"), QByteArray("{\"reason\":\"not_in_the_table\"}"),
                                    QByteArray("{\"trackID\":null,\"trackIDs\":[]}")}) {
        Fixture f;
        f.server.route(resolvePath, FakeResponse::json(reply));
        EXPECT_EQ(f.ask(song()), QStringList()) << reply.constData();
        // At 59 seconds the empty answer is reused; one more second brings its age to 60 and
        // forces a new request.
        f.clock.advance(59);
        EXPECT_EQ(f.ask(song()), QStringList());
        EXPECT_EQ(f.server.requests().size(), 1);
        f.clock.advance(1);
        EXPECT_EQ(f.ask(song()), QStringList());
        EXPECT_EQ(f.server.requests().size(), 2);
    }
}

TEST(CrossServiceTrackResolverTest, ReasonsAndStatusesBecomeCatalogErrorsAndAreNotCached)
{
    // Code 0 goes with a reason given in the body, while a failing HTTP status is passed on as the
    // code. The redirect must surface as 302 itself, so it is not followed.
    const struct {
        FakeResponse response;
        int code;
        const char* message;
    } cases[] = {
        {FakeResponse::json("{\"reason\":\"ambiguous_recording\"}"), 0, "Catalog matching: ambiguous recording."},
        {FakeResponse::json("{\"reason\":\"metadata_mismatch\",\"trackIDs\":[]}"), 0,
         "Catalog matching: metadata mismatch."},
        {FakeResponse::json("{\"reason\":\"search_incomplete\"}"), 0, "Catalog matching: search incomplete."},
        {FakeResponse::json("{}", 503), 503, "Catalog service failed (HTTP 503)."},
        {FakeResponse::redirect(302, "http://127.0.0.1:1/elsewhere"), 302, "Catalog service failed (HTTP 302)."},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.server.route(resolvePath, c.response);
        // The second attempt repeats the same song without moving the clock, so a cached failure
        // would leave the count at 1 instead of 2.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            try {
                f.ask(song());
                ADD_FAILURE() << c.message;
            } catch (const CatalogError& e) {
                EXPECT_EQ(e.code(), c.code);
                EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            }
            EXPECT_EQ(f.server.requests().size(), attempt);
        }
    }
}

TEST(CrossServiceTrackResolverTest, MisshapenRepliesFailTheWholeCall)
{
    const QByteArray uri = "spotify:track:" + idA;
    // unparsable is true for well-typed JSON that breaks a limit or format, and false for text
    // that is not JSON or has the wrong type. Repeats count towards the limit, so five copies of
    // idA fail although they name one track, and one trackID plus four trackIDs also makes five.
    // The padded object is 8 + 4100 + 2 = 4110 bytes.
    const struct {
        const char* name;
        FakeResponse response;
        bool unparsable;
    } cases[] = {
        {"five identical trackIDs",
         FakeResponse::json("{\"trackIDs\":[\"" + idA + "\",\"" + idA + "\",\"" + idA + "\",\"" + idA + "\",\"" + idA
                            + "\"]}"),
         true},
        {"five distinct with trackID",
         FakeResponse::json("{\"trackID\":\"" + idE + "\",\"trackIDs\":[\"" + idA + "\",\"" + idB + "\",\"" + idC
                            + "\",\"" + idD + "\"]}"),
         true},
        {"a URI", FakeResponse::json("{\"trackIDs\":[\"" + uri + "\"]}"), true},
        {"surrounding spaces", FakeResponse::json("{\"trackID\":\" " + idA + "\"}"), true},
        {"wrong length", FakeResponse::json("{\"trackID\":\"abc\"}"), true},
        {"over 4096 bytes", FakeResponse::json("{\"pad\":\"" + QByteArray(4100, 'x') + "\"}"), true},
        {"not JSON", FakeResponse::json("<html>"), false},
        {"a number as trackID", FakeResponse::json("{\"trackID\":5}"), false},
        {"an array", FakeResponse::json("[]"), false},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.server.route(resolvePath, c.response);
        try {
            f.ask(song());
            ADD_FAILURE() << c.name;
        } catch (const NetworkError& e) {
            EXPECT_TRUE(c.unparsable) << c.name;
            EXPECT_EQ(e.kind(), NetworkError::Kind::cannotParseResponse) << c.name;
        } catch (const DecodingError&) {
            EXPECT_FALSE(c.unparsable) << c.name;
        }
        EXPECT_EQ(f.resolver.cachedEntries(), 0) << c.name;
    }
}

TEST(CrossServiceTrackResolverTest, TheBodyCeilingHoldsWhileTheReplyStreams)
{
    Fixture f;
    FakeResponse endless;
    // This body has no last byte, so a size check made after the whole reply had arrived would
    // never get to run.
    endless.endless = true;
    f.server.route(resolvePath, endless);
    try {
        f.ask(song());
        ADD_FAILURE();
    } catch (const NetworkError& e) {
        EXPECT_EQ(e.kind(), NetworkError::Kind::cannotParseResponse);
    }
}

TEST(CrossServiceTrackResolverTest, SongsOutsideTheInputRulesAreNeverAsked)
{
    Fixture f;
    f.server.route(resolvePath, FakeResponse::json("{\"trackID\":\"" + idA + "\"}"));
    // 21600 seconds is the longest duration still accepted. This one request sets the count that
    // the rejected songs below must not raise.
    EXPECT_EQ(f.ask(song(QStringLiteral("Long"), 21600)), ids({idA}));
    EXPECT_EQ(f.server.requests().size(), 1);
    // NaN compares false with every bound, so a check that only rejects values found too small or
    // too large would let it through.
    for (double duration :
         {21600.5, 0.0, -3.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(f.ask(song(QStringLiteral("Odd"), duration)), QStringList()) << duration;
    }
    EXPECT_EQ(f.ask(song(QString())), QStringList());
    MusicSnapshot noArtist = song(QStringLiteral("X"));
    noArtist.artist.clear();
    EXPECT_EQ(f.ask(noArtist), QStringList());
    EXPECT_EQ(f.server.requests().size(), 1);
}

TEST(CrossServiceTrackResolverTest, AFullCacheIsEmptiedBeforeTheNextAnswer)
{
    Fixture f;
    f.server.route(resolvePath, FakeResponse::json("{\"trackID\":\"" + idA + "\"}"));
    // Distinct titles make separate entries. Sixty fill the cache, and storing the 61st answer
    // first clears them, leaving that answer alone.
    for (int i = 0; i < 60; ++i) {
        f.ask(song(QStringLiteral("Song %1").arg(i)));
    }
    EXPECT_EQ(f.resolver.cachedEntries(), 60);
    f.ask(song(QStringLiteral("One more")));
    EXPECT_EQ(f.resolver.cachedEntries(), 1);

    // Expired entries are swept first, so a full cache of stale answers is
    // not emptied wholesale.
    for (int i = 0; i < 59; ++i) {
        // One entry is left from above, so 59 more bring the cache back to 60.
        f.ask(song(QStringLiteral("Again %1").arg(i)));
    }
    EXPECT_EQ(f.resolver.cachedEntries(), 60);
    f.clock.advance(3601);
    f.ask(song(QStringLiteral("Fresh")));
    EXPECT_EQ(f.resolver.cachedEntries(), 1);
}

TEST(CrossServiceTrackResolverTest, AnUnconfiguredBackendIsNeverAsked)
{
    FakeHttpServer server;
    Endpoints endpoints;
    test::ManualClock clock;
    // Built by hand because the fixture would fill in lyricsBackend. A missing backend is an
    // error, whereas an unsuitable song just gives an empty list.
    CrossServiceTrackResolver resolver(endpoints, clock);
    try {
        test::await(resolver.candidates(song()));
        ADD_FAILURE();
    } catch (const CatalogError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The lyrics backend is not configured."));
    }
    EXPECT_EQ(server.requests().size(), 0);
}
