/*
 * Runs LyricsService::load from request to timeline against a fake HTTP server that stands in for
 * LRCLIB. A test sets the replies of the exact lookup at /api/get and of /api/search, loads a
 * song, and then checks the timeline, the recorded requests and the number of cached entries. Both
 * requests run at once, so replies are delayed or left hanging to fix the order in which they
 * arrive. The fixture owns the server, endpoints, cache and HTTP client that load reaches through
 * pointers. The last test uses the session cache alone.
 */
#include "lyrics/LrclibService.h"

#include "core/HttpClient.h"
#include "core/UserError.h"
#include "support/EventLoop.h"
#include "support/FakeHttpServer.h"
#include "support/ManualClock.h"
#include "support/TimelineTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::FakeHttpServer;
using vt::test::FakeResponse;
using vt::test::lineTexts;
using vt::test::RecordedRequest;

namespace {

// The provider when both requests were answered but gave no usable record.
const QString noMatch = QStringLiteral("LRCLIB \u00B7 No match");
// The provider when a request failed and the other one brought no lyrics.
const QString networkUnavailable = QStringLiteral("LRCLIB \u00B7 Network unavailable");

// The Spotify source keeps title and artist as written. The album and the duration of 200 make the
// exact request carry all four of its parameters.
MusicSnapshot song(const QString& title = QStringLiteral("Song"), const QString& artist = QStringLiteral("Artist"))
{
    MusicSnapshot s;
    s.source = PlaybackSource::spotify;
    s.title = title;
    s.artist = artist;
    s.album = QStringLiteral("Album");
    s.duration = 200;
    return s;
}

// "instrumental" has to be present, since a record without it makes the whole reply fail. The
// default names equal those of song(), so the record also passes as a search match.
QJsonObject recordJson(const QString& title = QStringLiteral("Song"), const QString& artist = QStringLiteral("Artist"))
{
    return QJsonObject{{QStringLiteral("trackName"), title},
                       {QStringLiteral("artistName"), artist},
                       {QStringLiteral("instrumental"), false}};
}

// The object is taken by value, so the caller's record stays unchanged and calls can be nested to
// set several fields.
QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value)
{
    object.insert(key, value);
    return object;
}

// The exact lookup expects a single object; the same body sent as a search reply counts as a
// failure.
FakeResponse one(const QJsonObject& record)
{
    return FakeResponse::json(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

// The search expects an array, and an empty one is a successful answer without records.
FakeResponse many(const QJsonArray& records)
{
    return FakeResponse::json(QJsonDocument(records).toJson(QJsonDocument::Compact));
}

FakeResponse synced(const QString& text)
{
    return one(with(recordJson(), QStringLiteral("syncedLyrics"), text));
}
FakeResponse plain(const QString& text)
{
    return one(with(recordJson(), QStringLiteral("plainLyrics"), text));
}

// A request answered with this never completes, so a load that ends all the same was decided by
// the other reply, a timeout or a cancellation.
FakeResponse hanging()
{
    FakeResponse response;
    response.hang = true;
    return response;
}

// From /api/get this means that there is no such record; from /api/search the same status is a
// failure.
FakeResponse notFound()
{
    FakeResponse response;
    response.status = 404;
    return response;
}

// The delay runs in real time, and 0.3 s puts this reply behind one that is sent at once.
FakeResponse later(FakeResponse response, double seconds = 0.3)
{
    response.delay = seconds;
    return response;
}

// What a server that decodes queries form-style reads back.
QMap<QString, QString> formDecoded(const QByteArray& rawQuery)
{
    QMap<QString, QString> values;
    for (const QByteArray& pair : rawQuery.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        QByteArray value = pair.mid(equals + 1);
        // This has to come before the percent-decoding: afterwards a real plus sent as %2B could
        // no longer be told from a space.
        value.replace('+', ' ');
        values.insert(QString::fromUtf8(pair.left(equals)), QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return values;
}

// Receives the outcome of run(), which writes through a raw pointer, so it has to live until the
// task has ended.
struct PendingLoad {
    std::optional<LyricsTimeline> timeline;
    bool cancelled = false;
    bool done = false;
};

// Snapshot, token and environment are taken by value because the coroutine goes on after the
// calling statement, when temporaries such as song() are gone. The environment still holds
// pointers into the fixture.
QCoro::Task<void> run(MusicSnapshot snapshot, CancelToken token, LrclibEnvironment environment, PendingLoad* out)
{
    try {
        out->timeline = co_await LyricsService::load(std::move(snapshot), token, environment);
    } catch (const Cancelled&) {
        // Cancellation is kept apart from a result. Another exception would not be caught here and
        // would leave "done" false.
        out->cancelled = true;
    }
    out->done = true;
}

class LrclibServiceTest : public ::testing::Test {
protected:
    // Only the LRCLIB base is replaced, so that the requests go to the fake server.
    LrclibServiceTest() { endpoints.lrclib = server.url(QStringLiteral("/")); }

    // The result points at members of the fixture, so it must not outlive the test. A test passes
    // its own client when it needs another clock.
    LrclibEnvironment environment(HttpClient* client = nullptr)
    {
        return {&endpoints, client ? client : &session, &cache};
    }

    // Answers /api/get and /api/search from the two given replies.
    void answer(FakeResponse exact, FakeResponse search)
    {
        // Setting a route again replaces its reply, which the tests with several cases or phases
        // depend on.
        server.route("/api/get", std::move(exact));
        server.route("/api/search", std::move(search));
    }

    LyricsTimeline load(const MusicSnapshot& snapshot)
    {
        // The empty token is never cancelled, so the load can end just through its replies.
        return test::await(LyricsService::load(snapshot, {}, environment()));
    }

    const RecordedRequest& lastRequest(const QByteArray& path)
    {
        // Searches from the newest request backwards, since tests that load several times mean the
        // latest one.
        for (qsizetype i = server.requests().size() - 1; i >= 0; --i) {
            if (server.requests()[i].path == path) {
                return server.requests()[i];
            }
        }
        // The function has to return a reference, so after reporting the failure it falls back to
        // the first request and the test goes on.
        ADD_FAILURE() << "no request to " << path.constData();
        return server.requests().first();
    }

    FakeHttpServer server;
    Endpoints endpoints = Endpoints::shipped();
    // Shared by the loads of one test. GoogleTest builds a new fixture for each test, so it starts
    // empty every time.
    LyricsSessionCache cache;
    HttpClient session{RedirectPolicy::follow};
};

} // namespace

TEST_F(LrclibServiceTest, SendsTheExactAndTheSearchRequestFullyEncoded)
{
    // Neither reply brings a record, so the load has to wait for both and both requests can be
    // inspected.
    answer(notFound(), many({}));
    // The names hold characters that would end or split a query value if they were sent bare, such
    // as "&", "#" and "+".
    MusicSnapshot snapshot = song(QStringLiteral("Rock & Roll + Jazz #1"), QStringLiteral("AC/DC feat. \u00DCn\u00EF"));
    snapshot.album = QStringLiteral("Live ~ 1991?");
    snapshot.duration = 212.6;
    const LyricsTimeline timeline = load(snapshot);
    EXPECT_EQ(timeline.provider, noMatch);
    EXPECT_TRUE(timeline.lines.isEmpty());

    const RecordedRequest& exact = lastRequest("/api/get");
    EXPECT_EQ(exact.method, "GET");
    // Spaces go out as %20 and a real plus as %2B, so servers that read "+" as a space get the
    // right text too. "~" needs no encoding, "Ü" becomes its two UTF-8 bytes, and 212.6 s rounds
    // to 213.
    EXPECT_EQ(exact.rawQuery,
              "track_name=Rock%20%26%20Roll%20%2B%20Jazz%20%231"
              "&artist_name=AC%2FDC%20feat.%20%C3%9Cn%C3%AF"
              "&album_name=Live%20~%201991%3F&duration=213");
    EXPECT_EQ(exact.header("User-Agent"), "Versetide/1.2 (Quillo Quillet)");
    const QMap<QString, QString> read = formDecoded(exact.rawQuery);
    EXPECT_EQ(read.value(QStringLiteral("track_name")), snapshot.title);
    EXPECT_EQ(read.value(QStringLiteral("artist_name")), snapshot.artist);
    EXPECT_EQ(read.value(QStringLiteral("album_name")), snapshot.album);

    const RecordedRequest& search = lastRequest("/api/search");
    EXPECT_EQ(search.method, "GET");
    // The search carries just title and artist, without album or duration.
    EXPECT_EQ(search.rawQuery,
              "track_name=Rock%20%26%20Roll%20%2B%20Jazz%20%231&artist_name=AC%2FDC%20feat.%20%C3%9Cn%C3%AF");
    EXPECT_EQ(search.header("User-Agent"), "Versetide/1.2 (Quillo Quillet)");
}

TEST_F(LrclibServiceTest, LeavesOutAnEmptyAlbumAndAnUnknownDurationAndAsksForCleanedUpNowPlayingNames)
{
    answer(notFound(), many({}));
    // None of these is a usable length, so the parameter is left out. The empty artist is still
    // sent as a parameter without a value. An empty result is not cached, so each pass sends new
    // requests even where the cache keys are equal.
    for (double duration : {0.0, -4.0, std::nan(""), double(INFINITY)}) {
        MusicSnapshot snapshot = song(QStringLiteral("Song"), QString());
        snapshot.source = PlaybackSource::appleMusic;
        snapshot.album.clear();
        snapshot.duration = duration;
        load(snapshot);
        EXPECT_EQ(lastRequest("/api/get").rawQuery, "track_name=Song&artist_name=") << duration;
        EXPECT_EQ(lastRequest("/api/search").rawQuery, "track_name=Song&artist_name=") << duration;
    }

    MusicSnapshot nowPlaying =
        song(QStringLiteral("Artist - Song (Official Music Video)"), QStringLiteral("Unknown artist"));
    // The clean-up applies to the system source only, so this line is what splits the title into
    // artist and song.
    nowPlaying.source = PlaybackSource::system;
    load(nowPlaying);
    EXPECT_EQ(lastRequest("/api/search").rawQuery, "track_name=Song&artist_name=Artist");
    nowPlaying = song(QStringLiteral("Song"), QStringLiteral("Artist - Topic"));
    nowPlaying.source = PlaybackSource::system;
    load(nowPlaying);
    EXPECT_EQ(lastRequest("/api/get").rawQuery, "track_name=Song&artist_name=Artist&album_name=Album&duration=200");
}

TEST_F(LrclibServiceTest, RunsBothRequestsAtOnceAndEndsOnTheFirstTimedReply)
{
    // The exact request never answers: the synced search result ends the load.
    answer(hanging(),
           many({with(recordJson(), QStringLiteral("syncedLyrics"), QStringLiteral("[00:01]one\n[00:02]two"))}));
    const LyricsTimeline timeline = load(song());
    EXPECT_EQ(timeline.kind, LyricSyncKind::line);
    EXPECT_EQ(timeline.provider, QStringLiteral("LRCLIB"));
    EXPECT_EQ(lineTexts(timeline), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(server.requestCount("/api/get"), 1);
    EXPECT_EQ(server.requestCount("/api/search"), 1);
    // The losing request was aborted.
    EXPECT_TRUE(test::pumpUntil([&] { return server.closedConnections() >= 1; }));
    // The timed answer is stored although the exact request never completed.
    EXPECT_EQ(cache.count(), 1);
}

TEST_F(LrclibServiceTest, TakesRepliesInArrivalOrder)
{
    struct Case {
        const char* name;
        FakeResponse exact;
        FakeResponse search;
        LyricSyncKind kind;
        QStringList lines;
    };
    const QJsonObject searchPlain = with(recordJson(), QStringLiteral("plainLyrics"), QStringLiteral("from search"));
    const QJsonObject tied = with(recordJson(), QStringLiteral("plainLyrics"), QStringLiteral("tied second"));
    // A timed reply ends the load at once. A plain one is kept while the other request is still
    // open, and a plain reply that comes later takes its place whichever request it belongs to.
    // Where the exact reply is a 404 or hangs, the search result is decided on its own.
    const std::vector<Case> cases = {
        {"a later synced exact reply beats an earlier plain search",
         later(synced(QStringLiteral("[00:01]synced"))),
         many({searchPlain}),
         LyricSyncKind::line,
         {QStringLiteral("synced")}},
        {"of two plain replies the later one wins",
         later(plain(QStringLiteral("from exact"))),
         many({searchPlain}),
         LyricSyncKind::staticText,
         {QStringLiteral("from exact")}},
        {"of two plain replies the later one wins, either way",
         plain(QStringLiteral("from exact")),
         later(many({searchPlain})),
         LyricSyncKind::staticText,
         {QStringLiteral("from search")}},
        {"equal search scores keep the first result",
         notFound(),
         many({with(recordJson(), QStringLiteral("plainLyrics"), QStringLiteral("tied first")), tied}),
         LyricSyncKind::staticText,
         {QStringLiteral("tied first")}},
        {"a word-timed document wins over synced text",
         hanging(),
         many({with(with(recordJson(), QStringLiteral("syncedLyrics"), QStringLiteral("[00:01]line")),
                    QStringLiteral("lyricsfile"),
                    QStringLiteral("lines:\n  - text: Hi\n    start_ms: 0\n    end_ms: 900\n    words:\n"
                                   "      - text: Hi\n        start_ms: 0\n"))}),
         LyricSyncKind::word,
         {QStringLiteral("Hi")}},
    };
    for (const Case& c : cases) {
        answer(c.exact, c.search);
        // Each case loads the same song and so has the same key; with one shared cache the first
        // answer would be returned for the cases after it.
        LyricsSessionCache fresh;
        const LyricsTimeline timeline = test::await(LyricsService::load(song(), {}, {&endpoints, &session, &fresh}));
        EXPECT_EQ(timeline.kind, c.kind) << c.name;
        EXPECT_EQ(lineTexts(timeline), c.lines) << c.name;
    }
}

TEST_F(LrclibServiceTest, AnExactReplyWithoutParsableLinesStillDecidesAndIsNotCached)
{
    // The search never answers, so the load can end only if the exact reply is decisive by itself,
    // even without a single parsed line.
    answer(synced(QStringLiteral("no time tags at all")), hanging());
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const LyricsTimeline timeline = load(song());
        EXPECT_EQ(timeline.kind, LyricSyncKind::line);
        EXPECT_TRUE(timeline.lines.isEmpty());
        // The count grows with each attempt, which shows that the empty result was not served from
        // the cache.
        EXPECT_EQ(server.requestCount("/api/get"), attempt);
    }
    EXPECT_EQ(cache.count(), 0);
}

TEST_F(LrclibServiceTest, TreatsInstrumentalRecordsByWhereTheyCameFrom)
{
    // An exact instrumental record also ends the load while the search hangs, and its synced text
    // is dropped.
    answer(one(with(with(recordJson(), QStringLiteral("instrumental"), true), QStringLiteral("syncedLyrics"),
                    QStringLiteral("[00:01]x"))),
           hanging());
    LyricsTimeline timeline = load(song());
    EXPECT_EQ(timeline.kind, LyricSyncKind::staticText);
    EXPECT_TRUE(timeline.lines.isEmpty());
    EXPECT_EQ(timeline.provider, QStringLiteral("LRCLIB \u00B7 Instrumental"));

    // An instrumental search record is ignored.
    answer(notFound(), many({with(recordJson(), QStringLiteral("instrumental"), true)}));
    // Loading the same song again reaches the server because the empty instrumental result before
    // it was not cached.
    timeline = load(song());
    EXPECT_EQ(timeline.provider, noMatch);
    EXPECT_EQ(cache.count(), 0);
}

TEST_F(LrclibServiceTest, EveryFailedRequestEndsAsNetworkUnavailableAndIsNeverCached)
{
    // The lyrics alone fill 5 MiB, so the rest of the record puts the body over the limit.
    QJsonObject huge = with(recordJson(), QStringLiteral("plainLyrics"), QString(5 * 1024 * 1024, QLatin1Char('a')));
    FakeResponse streamedHuge = one(huge);
    // The same body sent as a stream, so that the limit has to hold for the bytes received and not
    // just for a length announced beforehand.
    streamedHuge.streamed = true;
    struct Case {
        const char* name;
        FakeResponse exact;
        FakeResponse search;
    };
    FakeResponse serverError = one(recordJson());
    // The body is a valid record, so the status alone makes this reply a failure.
    serverError.status = 500;
    // Where the exact request fails, the search succeeds with an empty array. One failure is
    // therefore enough for the network label as long as no lyrics arrive.
    const std::vector<Case> cases = {
        {"exact 500", serverError, many({})},
        {"exact body not JSON", FakeResponse::json("<html>"), many({})},
        {"exact record without instrumental", FakeResponse::json(R"({"trackName":"Song","plainLyrics":"x"})"),
         many({})},
        {"search 404", notFound(), notFound()},
        {"one search record without instrumental fails the reply", notFound(),
         FakeResponse::json(R"([{"trackName":"Song","artistName":"Artist","instrumental":false,"plainLyrics":"x"},)"
                            R"({"trackName":"Song","artistName":"Artist"}])")},
        {"search body not an array", notFound(), one(recordJson())},
        {"exact body over 5 MiB announced", one(huge), many({})},
        {"exact body over 5 MiB streamed", streamedHuge, many({})},
    };
    for (const Case& c : cases) {
        answer(c.exact, c.search);
        // The case name serves as the title, which gives each case its own cache key.
        MusicSnapshot snapshot = song(QString::fromUtf8(c.name));
        // The player's own lyrics fill the timeline when a request fails; the blank line between
        // them is dropped.
        snapshot.staticLyrics = QStringLiteral("own line one\n\nown line two\n");
        // The second attempt has to fail in the same way, and the count of 0 afterwards shows that
        // lines from the player do not make a failure cacheable.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            const LyricsTimeline timeline = test::await(LyricsService::load(snapshot, {}, environment()));
            EXPECT_EQ(timeline.provider, networkUnavailable) << c.name;
            EXPECT_EQ(timeline.kind, LyricSyncKind::staticText) << c.name;
            EXPECT_EQ(lineTexts(timeline),
                      (QStringList{QStringLiteral("own line one"), QStringLiteral("own line two")}))
                << c.name;
        }
        EXPECT_EQ(cache.count(), 0) << c.name;
    }
}

TEST_F(LrclibServiceTest, ATimedOutRequestIsAFailureAfterTwelveSeconds)
{
    test::ManualClock clock;
    // The client measures its timeout on the manual clock, so twelve seconds pass without waiting
    // for them.
    HttpClient timedSession(RedirectPolicy::follow, clock);
    answer(hanging(), many({}));
    PendingLoad pending;
    // Started through run() instead of load(), which would wait for the result and leave no chance
    // to move the clock.
    auto task = run(song(), {}, environment(&timedSession), &pending);
    // Both requests have to be under way before the clock moves, or their time would start from a
    // later moment.
    ASSERT_TRUE(test::pumpUntil([&] { return server.requests().size() == 2; }));
    // The condition is never true, so this pumps events for the whole limit and gives the empty
    // search reply time to be handled. Its result is of no interest.
    test::pumpUntil([] { return false; }, 100);
    // Just short of the limit: the load must still be open after this step, and the further 0.1 s
    // makes it twelve.
    clock.advance(11.9);
    test::pumpUntil([&] { return pending.done; }, 100);
    EXPECT_FALSE(pending.done);
    clock.advance(0.1);
    ASSERT_TRUE(test::pumpUntil([&] { return pending.done; }));
    ASSERT_TRUE(pending.timeline);
    EXPECT_EQ(pending.timeline->provider, networkUnavailable);
    // This song has no lyrics of its own, so the failure leaves no lines.
    EXPECT_TRUE(pending.timeline->lines.isEmpty());
}

TEST_F(LrclibServiceTest, ServesASecondLoadOfTheSameSongFromTheSessionCache)
{
    answer(synced(QStringLiteral("[00:01]cached")), hanging());
    const LyricsTimeline first = load(song());
    const LyricsTimeline second = load(song());
    // One request to each path after two loads: the second came from the cache.
    EXPECT_EQ(server.requestCount("/api/get"), 1);
    EXPECT_EQ(server.requestCount("/api/search"), 1);
    ASSERT_EQ(second.lines.size(), 1);
    EXPECT_EQ(second.lines, first.lines);

    // A successful answer without a record keeps the player's own lyrics.
    answer(notFound(), many({}));
    // Another title gives another key, so the song cached above cannot answer for it.
    MusicSnapshot other = song(QStringLiteral("Other"));
    other.staticLyrics = QStringLiteral("own");
    EXPECT_EQ(load(other).provider, noMatch);
    EXPECT_EQ(load(other).provider, noMatch);
    // One exact request for the first song and one for this one, so its second load came from the
    // cache. The line "own" makes the answer non-empty; a "No match" without lines is not stored.
    EXPECT_EQ(server.requestCount("/api/get"), 2);
}

TEST_F(LrclibServiceTest, AFailureAfterTheDecisiveReplyDoesNotStopTheAnswerFromBeingCached)
{
    // The failure would arrive half a second after the synced reply, when the load has already
    // ended, so it does not count against the answer.
    FakeResponse failing = later(FakeResponse{}, 0.5);
    failing.status = 500;
    answer(synced(QStringLiteral("[00:01]fast")), failing);
    EXPECT_EQ(load(song()).kind, LyricSyncKind::line);
    EXPECT_EQ(cache.count(), 1);
}

TEST_F(LrclibServiceTest, AnAnswerMadeAfterAFailedRequestIsNotCached)
{
    FakeResponse failing;
    failing.status = 503;
    // The failure arrives first and the plain lyrics 0.3 s later. They are returned under the
    // normal provider name, but the earlier failure keeps them out of the cache.
    answer(failing, later(many({with(recordJson(), QStringLiteral("plainLyrics"), QStringLiteral("plain only"))})));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const LyricsTimeline timeline = load(song());
        EXPECT_EQ(timeline.provider, QStringLiteral("LRCLIB"));
        EXPECT_EQ(lineTexts(timeline), QStringList{QStringLiteral("plain only")});
        // The number of searches rises with each attempt, because the second load has to ask
        // again.
        EXPECT_EQ(server.requestCount("/api/search"), attempt);
    }
    EXPECT_EQ(cache.count(), 0);
}

TEST_F(LrclibServiceTest, FollowsRedirects)
{
    server.route("/api/get", FakeResponse::redirect(302, "/moved"));
    server.route("/moved", synced(QStringLiteral("[00:01]moved")));
    // The search never answers, so the line can only have come through the redirect.
    server.route("/api/search", hanging());
    EXPECT_EQ(lineTexts(load(song())), QStringList{QStringLiteral("moved")});
}

TEST_F(LrclibServiceTest, CancellationAbortsBothRequestsAndCachesNothing)
{
    // Neither request will ever be answered, so only the cancellation can end the load.
    answer(hanging(), hanging());
    CancelToken token;
    PendingLoad pending;
    auto task = run(song(), token, environment(), &pending);
    ASSERT_TRUE(test::pumpUntil([&] { return server.requests().size() == 2; }));
    // run() holds a copy of this token, and cancelling the one here reaches it, since copies share
    // their state.
    token.cancel();
    ASSERT_TRUE(test::pumpUntil([&] { return pending.done; }));
    EXPECT_TRUE(pending.cancelled);
    // The load ending is not enough: both connections have to close as well, which shows that the
    // requests were aborted and not left open.
    EXPECT_TRUE(test::pumpUntil([&] { return server.openConnections() == 0; }));
    EXPECT_EQ(cache.count(), 0);
}

TEST_F(LrclibServiceTest, SendsNothingWithoutAUsableBase)
{
    // An empty base and a plain http base for a named host are both refused before a request is
    // made. The provider stays empty, which sets this apart from a network failure.
    for (const QUrl& base : {QUrl(), QUrl(QStringLiteral("http://lrclib.example/"))}) {
        endpoints.lrclib = base;
        const LyricsTimeline timeline = load(song());
        EXPECT_TRUE(timeline.lines.isEmpty());
        EXPECT_EQ(timeline.provider, QString());
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(LrclibSessionCacheTest, KeepsTheThirtyMostRecentlyUsedTimelines)
{
    LyricsSessionCache cache;
    // The number in the provider tells the timelines apart when they are read back, and the one
    // line keeps them from being empty.
    const auto timeline = [](int i) {
        LyricsTimeline t;
        t.provider = QString::number(i);
        t.lines.append(LyricLine{});
        return t;
    };
    // Fills the cache exactly to its limit, with song 0 as the least recently used.
    for (int i = 0; i < 30; ++i) {
        cache.insert(QString::number(i), timeline(i));
    }
    EXPECT_EQ(cache.count(), 30);
    // Reading song 0 makes song 1 the least recently used.
    EXPECT_EQ(cache.value(QStringLiteral("0"))->provider, QStringLiteral("0"));
    cache.insert(QStringLiteral("30"), timeline(30));
    EXPECT_EQ(cache.count(), 30);
    // This read refreshes song 0 again, so song 2 is now the oldest entry, followed by 3.
    EXPECT_TRUE(cache.value(QStringLiteral("0")));
    EXPECT_FALSE(cache.value(QStringLiteral("1")));
    // Replacing a key keeps one entry for it and refreshes it.
    cache.insert(QStringLiteral("2"), timeline(99));
    // Writing song 2 again made it recent and left 3 as the oldest, so adding 31 pushes out 3. Had
    // the replacement not refreshed it, 2 would have gone instead.
    cache.insert(QStringLiteral("31"), timeline(31));
    EXPECT_EQ(cache.value(QStringLiteral("2"))->provider, QStringLiteral("99"));
    EXPECT_FALSE(cache.value(QStringLiteral("3")));
    EXPECT_EQ(cache.count(), 30);
    EXPECT_FALSE(cache.value(QStringLiteral("missing")));
}
