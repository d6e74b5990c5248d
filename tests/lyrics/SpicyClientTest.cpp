/*
 * Drives SpicyLyricsService::load against a local fake HTTP server, with a clock that the tests
 * move by hand, and tests SpicySessionCache on its own at the end. The fixture owns server, clock,
 * cache and endpoints and passes the last three to each load through a SpicyEnvironment, so cached
 * results and cooldowns carry over between loads of one test. Its load() turns the exceptions it
 * expects into an Outcome, which lets tests compare plain strings. Tests set a route first, then
 * load, then count the requests that reached the server to tell a cached or refused load from one
 * that went out.
 */
#include "lyrics/SpicyLyricsError.h"
#include "lyrics/SpicyLyricsService.h"
#include "lyrics/SpicySessionCache.h"

#include "core/HttpClient.h"
#include "support/EventLoop.h"
#include "support/FakeHttpServer.h"
#include "support/ManualClock.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::FakeHttpServer;
using vt::test::FakeResponse;

namespace {

// 22 characters, the length of a Spotify track ID. It must also be the ID inside spicy-line.json,
// because fixture() searches for it there.
const QString ID = QStringLiteral("0123456789abcdefABCDEF");
// Differs from ID in the first character only, so swapping it in leaves the length of the body
// unchanged.
const QString OTHER = QStringLiteral("1123456789abcdefABCDEF");
// Long enough to serve as a private backend token too.
const QString KEY = QStringLiteral("pk_tst_0123456789abcdefghijklmnopqrstuvwxyz");
// 43 characters, one more than the longest token that InvalidInputSendsNothing expects to be
// refused for its length.
const QString TOKEN = QString(43, QLatin1Char('t'));

// Serves the same lyrics for any track by replacing ID in the file with the given one; the service
// compares the track in the body with the one it asked for. The open check is an EXPECT because
// ASSERT needs a function that returns void.
QByteArray fixture(const QString& id = ID)
{
    QFile file(QStringLiteral(VT_TEST_DATA_DIR "/spicy-line.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().replace(ID.toLatin1(), id.toLatin1());
}

QByteArray publicPath(const QString& id = ID)
{
    return "/v1/public/lyrics/" + id.toLatin1();
}

// The leading /api comes from endpoints.spicyApi. It keeps direct requests apart from backend
// ones, though one server answers both.
QByteArray directPath(const QString& id = ID)
{
    return "/api/v1/lyrics/" + id.toLatin1();
}

// Both fields stay empty when the load ended normally without lyrics, as after a 404.
struct Outcome {
    std::optional<SpicyLyricsResult> result;
    // The sentence, "mismatch", "cancelled", "network" or "json" when it failed.
    std::optional<QString> error;
};

class SpicyClientTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a test may change endpoints or fill the
    // cache without touching the others.
    SpicyClientTest()
    {
        endpoints.lyricsBackend = server.url(QStringLiteral("/"));
        endpoints.spicyApi = server.url(QStringLiteral("/api"));
        endpoints.spicyProfileSite = QUrl(QStringLiteral("https://profiles.spicy.test"));
        endpoints.spicyKeyPrefix = QStringLiteral("pk_tst");
        endpoints.spicyKeyPrefixAlt = QStringLiteral("sk_tst");
    }

    // Hands out pointers to the members, so a change to endpoints or clock between two loads
    // counts for the next one.
    SpicyEnvironment environment() { return {&endpoints, &clock, &cache}; }

    // The nullptr is the session argument: these loads bring no HttpClient of their own.
    // Exceptions other than the four kinds caught here escape and fail the test.
    Outcome load(const QString& trackID, const QString& key, bool viaBackend, bool publicAccess, CancelToken token = {})
    {
        Outcome out;
        try {
            out.result = test::await(
                SpicyLyricsService::load(trackID, key, viaBackend, nullptr, publicAccess, token, environment()));
        } catch (const SpicyLyricsError& e) {
            // A mismatched recording gets its own short word, so tests can tell it from errors
            // that are known by their sentence.
            out.error = e.isMismatchedRecording() ? QStringLiteral("mismatch") : e.message();
        } catch (const Cancelled&) {
            out.error = QStringLiteral("cancelled");
        } catch (const NetworkError&) {
            out.error = QStringLiteral("network");
        } catch (const JsonReadError&) {
            out.error = QStringLiteral("json");
        }
        return out;
    }

    // Public access goes through the backend and takes no key; passing one is refused as invalid
    // input.
    Outcome loadPublic(const QString& trackID = ID) { return load(trackID, QString(), true, true); }
    Outcome loadDirect(const QString& trackID = ID, const QString& key = KEY)
    {
        return load(trackID, key, false, false);
    }

    FakeHttpServer server;
    test::ManualClock clock;
    SpicySessionCache cache;
    Endpoints endpoints;
};

} // namespace

TEST_F(SpicyClientTest, PublicAccessSendsOnlyAcceptToTheBackend)
{
    server.route(publicPath(), FakeResponse::json(fixture()));
    const Outcome out = loadPublic();
    ASSERT_TRUE(out.result) << out.error.value_or(QString()).toStdString();
    EXPECT_EQ(out.result->timeline.lines.size(), 3);
    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, publicPath());
    EXPECT_EQ(request.header("Accept"), "application/json");
    // Absence is checked with has_value(), so an Authorization header with an empty value would
    // fail as well.
    EXPECT_FALSE(request.header("Authorization").has_value());
}

TEST_F(SpicyClientTest, DirectAccessSendsTheKeyAsBearer)
{
    server.route(directPath(), FakeResponse::json(fixture()));
    const Outcome out = loadDirect();
    ASSERT_TRUE(out.result);
    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().first();
    EXPECT_EQ(request.target, directPath());
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("Authorization"), "Bearer " + KEY.toLatin1());
}

TEST_F(SpicyClientTest, PrivateBackendGoesToAnAddressThatNeverResolves)
{
    // TOKEN passes the input checks, so the load gets as far as the network and fails there, not
    // with the sentence for invalid input.
    const Outcome out = load(ID, TOKEN, true, false);
    EXPECT_EQ(out.error, QStringLiteral("network"));
    EXPECT_TRUE(server.requests().isEmpty());
    // Section -1 is the last label of the host. The top-level domain "invalid" is reserved and
    // never resolves.
    EXPECT_EQ(SpicyLyricsService::privateBackendURL().host().section(QLatin1Char('.'), -1), QStringLiteral("invalid"));
}

TEST_F(SpicyClientTest, InvalidInputSendsNothing)
{
    const QString invalid = QStringLiteral("A valid Spotify track ID and publishable key are required.");
    struct Case {
        const char* name;
        QString trackID;
        QString key;
        bool viaBackend;
        bool publicAccess;
    };
    // Each row breaks one rule, and all get the same sentence. The 42-character row is one short
    // of TOKEN, which is accepted, and the row with the secret prefix is long enough at 46
    // characters, so only its prefix can be at fault. A line break in a key would end the
    // Authorization header and begin another.
    const std::vector<Case> cases{
        {"uri as track id", QStringLiteral("spotify:track:") + ID, QString(), true, true},
        {"padded track id", ID + QStringLiteral(" "), QString(), true, true},
        {"public with a key", ID, KEY, true, true},
        {"public without backend", ID, QString(), false, true},
        {"direct without prefix", ID, QStringLiteral("xx_tst_0123"), false, false},
        {"direct with secret key", ID, QStringLiteral("sk_tst_0123"), false, false},
        {"direct without key", ID, QString(), false, false},
        {"direct key with space", ID, KEY + QStringLiteral(" x"), false, false},
        {"direct key with line break", ID, KEY + QStringLiteral("\r\nX-Injected: 1"), false, false},
        {"direct key with non-ASCII", ID, KEY + QChar(0x00E9), false, false},
        {"private with 42 characters", ID, QString(42, QLatin1Char('t')), true, false},
        {"private with secret prefix", ID, QStringLiteral("sk_tst") + QString(40, QLatin1Char('t')), true, false},
        {"private with a tab", ID, TOKEN + QStringLiteral("\t"), true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(load(c.trackID, c.key, c.viaBackend, c.publicAccess).error, invalid) << c.name;
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(cache.count(), 0);
}

// Every string starts with an empty prefix, so a plain prefix test would let any key through once
// the setting is cleared. An unset prefix has to refuse instead.
TEST_F(SpicyClientTest, UnsetPrefixesAcceptNoKey)
{
    const QString invalid = QStringLiteral("A valid Spotify track ID and publishable key are required.");
    endpoints.spicyKeyPrefix.clear();
    EXPECT_EQ(loadDirect().error, invalid);
    endpoints.spicyKeyPrefixAlt.clear();
    // The same call with both prefixes set ends in "network"; here it is stopped before that.
    EXPECT_EQ(load(ID, TOKEN, true, false).error, invalid);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SpicyClientTest, UnsetHostsSendNothingAndSaySo)
{
    endpoints.lyricsBackend = QUrl();
    EXPECT_EQ(loadPublic().error, QStringLiteral("The lyrics backend is not configured."));
    // Here the address is set, but plain http to an outside host is reported in the same way as a
    // missing one.
    endpoints.spicyApi = QUrl(QStringLiteral("http://lyrics.example.org"));
    EXPECT_EQ(loadDirect().error, QStringLiteral("The Spicy Lyrics API is not configured."));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SpicyClientTest, ResultsAreCachedPerModeKeyAndTrackForADay)
{
    server.route(publicPath(), FakeResponse::json(fixture()));
    server.route(directPath(), FakeResponse::json(fixture()));
    ASSERT_TRUE(loadPublic().result);
    // One second before the entry's day of 86400 seconds is over. Reading it here does not renew
    // it, which the last step relies on.
    clock.advance(86399);
    ASSERT_TRUE(loadPublic().result);
    EXPECT_EQ(server.requestCount(publicPath()), 1);

    // The same track is cached from public access, yet both direct loads go out: one for the other
    // mode, one more for the other key.
    ASSERT_TRUE(loadDirect().result);
    ASSERT_TRUE(loadDirect(ID, KEY + QStringLiteral("2")).result);
    EXPECT_EQ(server.requestCount(directPath()), 2);

    // 86399 + 1 = 86400: an entry is already expired at its expiry time, so the track is fetched
    // again.
    clock.advance(1);
    ASSERT_TRUE(loadPublic().result);
    EXPECT_EQ(server.requestCount(publicPath()), 2);
}

TEST_F(SpicyClientTest, NotFoundIsRememberedForFiveMinutes)
{
    server.route(publicPath(), FakeResponse::json("{}", 404));
    // Only this first load reaches the server. The following ones are answered from the remembered
    // miss until 299 + 1 = 300 seconds have passed.
    EXPECT_FALSE(loadPublic().result);
    EXPECT_FALSE(loadPublic().error);
    clock.advance(299);
    EXPECT_FALSE(loadPublic().result);
    EXPECT_EQ(server.requestCount(publicPath()), 1);
    clock.advance(1);
    EXPECT_FALSE(loadPublic().result);
    EXPECT_EQ(server.requestCount(publicPath()), 2);
}

TEST_F(SpicyClientTest, RateLimitSetsACooldownForTheKey)
{
    server.route(directPath(), FakeResponse::json(fixture()));
    // Puts ID in the cache before the key is limited, so that a hit during the cooldown can be
    // checked further down.
    ASSERT_TRUE(loadDirect().result);

    FakeResponse limited = FakeResponse::json("{}", 429);
    // Written in lower case here and as Retry-After in other tests; the header must be found
    // either way.
    limited.headers.append(qMakePair(QByteArray("retry-after"), QByteArray("120")));
    server.route(directPath(OTHER), limited);
    EXPECT_EQ(loadDirect(OTHER).error,
              QStringLiteral("Spicy Lyrics rate limit reached. Using LRCLIB; retry in 120 seconds."));

    // 120 - 30 = 90 seconds are left, which the next refusal must name without sending a request.
    clock.advance(30);
    const int before = int(server.requests().size());
    EXPECT_EQ(loadDirect(OTHER).error, QStringLiteral("Spicy Lyrics rate limit: retry in 90 seconds. Using LRCLIB."));
    // The cooldown covers every mode of the key, but not other keys.
    EXPECT_EQ(load(ID, KEY, true, false).error,
              QStringLiteral("Spicy Lyrics rate limit: retry in 90 seconds. Using LRCLIB."));
    // This key has no cooldown yet, so it asks the server and gets a 429 of its own. That is the
    // single request added to before.
    EXPECT_EQ(loadDirect(OTHER, KEY + QStringLiteral("2")).error,
              QStringLiteral("Spicy Lyrics rate limit reached. Using LRCLIB; retry in 120 seconds."));
    EXPECT_EQ(int(server.requests().size()), before + 1);
    // A cached track of that key is still served.
    EXPECT_TRUE(loadDirect().result);
    EXPECT_EQ(int(server.requests().size()), before + 1);

    // 30 + 90 = 120 seconds bring the cooldown to its end, so the next load goes out again and
    // finds the new route.
    clock.advance(90);
    server.route(directPath(OTHER), FakeResponse::json(fixture(OTHER)));
    EXPECT_TRUE(loadDirect(OTHER).result);
}

TEST_F(SpicyClientTest, RetryAfterAsADate)
{
    FakeResponse limited = FakeResponse::json("{}", 429);
    // The date is built from the fake clock's wall time, since the delay is the distance from that
    // clock and not from the real one.
    const QDateTime later = clock.wallNow().addSecs(600);
    limited.headers.append(
        qMakePair(QByteArray("Retry-After"),
                  QLocale::c().toString(later, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1()));
    server.route(publicPath(), limited);
    EXPECT_EQ(loadPublic().error,
              QStringLiteral("Spicy Lyrics rate limit reached. Using LRCLIB; retry in 600 seconds."));
    // 599.5 seconds remain, and the sentence rounds up to 600.
    clock.advance(0.5);
    EXPECT_EQ(loadPublic().error, QStringLiteral("Spicy Lyrics rate limit: retry in 600 seconds. Using LRCLIB."));
}

TEST_F(SpicyClientTest, RetryDelayReadsSecondsAndDates)
{
    // A fixed moment, so the rows with dates give the same delays on every run.
    const QDateTime now(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
    const auto date = [&](qint64 seconds) {
        return QLocale::c().toString(now.addSecs(seconds), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    };
    struct Case {
        std::optional<QString> value;
        double expected;
    };
    // Readable values are held between 1 and 86400 seconds: "0", "-5" and ".5" rise to 1, and
    // 200000 drops to 86400. Values that can't be read or aren't finite give 60, as does a missing
    // header. A leading space or a trailing unit makes a number unreadable, and a date needs its
    // time of day.
    const std::vector<Case> cases{
        {QStringLiteral("120"), 120},
        {QStringLiteral("0"), 1},
        {QStringLiteral("1.2"), 1.2},
        {QStringLiteral("200000"), 86400},
        {QStringLiteral("-5"), 1},
        {QStringLiteral("1e3"), 1000},
        {QStringLiteral("+2.5"), 2.5},
        {QStringLiteral(".5"), 1},
        {QStringLiteral(" 5"), 60},
        {QStringLiteral("5s"), 60},
        {QStringLiteral("inf"), 60},
        {QStringLiteral("nan"), 60},
        {QStringLiteral("1e999"), 60},
        {QStringLiteral(""), 60},
        {std::nullopt, 60},
        {date(600), 600},
        {date(-600), 1},
        {date(200000), 86400},
        {QStringLiteral("Tue, 15 Dec 2026"), 60},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(SpicyLyricsService::retryDelay(c.value, now), c.expected)
            << c.value.value_or(QStringLiteral("none")).toStdString();
    }
}

TEST_F(SpicyClientTest, RoundsTheRateLimitUp)
{
    FakeResponse limited = FakeResponse::json("{}", 429);
    // A fraction is rounded up in the sentence, 1.2 to 2, so the user is not told to retry too
    // early.
    limited.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("1.2")));
    server.route(publicPath(), limited);
    EXPECT_EQ(loadPublic().error, QStringLiteral("Spicy Lyrics rate limit reached. Using LRCLIB; retry in 2 seconds."));
    FakeResponse bare = FakeResponse::json("{}", 429);
    server.route(publicPath(OTHER), bare);
    // Lets the 1.2 second cooldown run out. Both loads use the empty key, so without this step the
    // second would be refused before reaching the server.
    clock.advance(2);
    EXPECT_EQ(loadPublic(OTHER).error,
              QStringLiteral("Spicy Lyrics rate limit reached. Using LRCLIB; retry in 60 seconds."));
}

TEST_F(SpicyClientTest, StatusesMapToTheirSentences)
{
    const QByteArray mismatch = R"({"message":"Mismatched provider response"})";
    struct Case {
        const char* name;
        FakeResponse response;
        bool direct;
        QString expected;
    };
    // The same status reads differently by mode, because a direct user can change the key and a
    // backend user can't. The mismatch message counts only in a 502 from the backend, as JSON, and
    // not in a body padded by 4096 spaces. A 200 is checked too: lyrics of another track are a
    // mismatch.
    const std::vector<Case> cases{
        {"403 backend", FakeResponse::json("{}", 403), false, QStringLiteral("Lyrics backend denied access.")},
        {"403 direct", FakeResponse::json("{}", 403), true,
         QStringLiteral("Spicy Lyrics denied access. Enable native/no-Origin access for this client key.")},
        {"401 backend", FakeResponse::json("{}", 401), false,
         QStringLiteral("Private backend access was rejected. Using fallback lyrics.")},
        {"401 direct", FakeResponse::json("{}", 401), true,
         QStringLiteral("Spicy Lyrics key was rejected. Check or replace it in Settings.")},
        {"502 mismatch backend", FakeResponse::json(mismatch, 502), false, QStringLiteral("mismatch")},
        {"502 mismatch direct", FakeResponse::json(mismatch, 502), true,
         QStringLiteral("Spicy Lyrics is unavailable (HTTP 502).")},
        {"502 other message", FakeResponse::json(R"({"message":"Bad gateway"})", 502), false,
         QStringLiteral("Spicy Lyrics is unavailable (HTTP 502).")},
        {"502 long body", FakeResponse::json(mismatch + QByteArray(4096, ' '), 502), false,
         QStringLiteral("Spicy Lyrics is unavailable (HTTP 502).")},
        {"502 not json", FakeResponse::json("Mismatched provider response", 502), false,
         QStringLiteral("Spicy Lyrics is unavailable (HTTP 502).")},
        {"500", FakeResponse::json("{}", 500), false, QStringLiteral("Spicy Lyrics is unavailable (HTTP 500).")},
        {"204", FakeResponse::json("", 204), true, QStringLiteral("Spicy Lyrics is unavailable (HTTP 204).")},
        {"redirect", FakeResponse::redirect(302, server.url(QString::fromLatin1(publicPath(OTHER))).toEncoded()), false,
         QStringLiteral("Spicy Lyrics is unavailable (HTTP 302).")},
        {"200 of another track", FakeResponse::json(fixture(OTHER)), false, QStringLiteral("mismatch")},
        {"200 not json", FakeResponse::json("<html>"), false, QStringLiteral("json")},
    };
    // The redirect's target would answer, so a client that followed it would show up in this
    // path's request count.
    server.route(publicPath(OTHER), FakeResponse::json(fixture(OTHER)));
    for (const auto& c : cases) {
        // Both paths get the response; c.direct then decides which one is asked.
        server.route(publicPath(), c.response);
        server.route(directPath(), c.response);
        EXPECT_EQ((c.direct ? loadDirect() : loadPublic()).error, c.expected) << c.name;
    }
    // Errors are never cached, and the redirect was not followed.
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(server.requestCount(publicPath(OTHER)), 0);
    // One request per case: none was answered from the cache, held back by a cooldown or sent
    // twice.
    EXPECT_EQ(server.requestCount(publicPath()) + server.requestCount(directPath()), int(cases.size()));
}

TEST_F(SpicyClientTest, BodiesAreCappedAtFiveMebibytes)
{
    // 5 * 1024 * 1024 bytes.
    constexpr qsizetype limit = 5242880;
    QByteArray exact = fixture();
    // Spaces after the JSON value are legal, so the body grows to exactly the limit and still
    // parses.
    exact.append(QByteArray(limit - exact.size(), ' '));
    ASSERT_EQ(exact.size(), limit);
    server.route(publicPath(), FakeResponse::json(exact));
    EXPECT_TRUE(loadPublic().result);

    // One byte over the limit. This body still names ID and not OTHER, but the size error is the
    // one reported.
    server.route(publicPath(OTHER), FakeResponse::json(exact + ' '));
    EXPECT_EQ(loadPublic(OTHER).error, QStringLiteral("Lyrics response exceeded the size limit."));

    // A body without a length is cut off as soon as it passes the limit.
    FakeResponse endless = FakeResponse::json("");
    endless.endless = true;
    const QString third = QStringLiteral("2123456789abcdefABCDEF");
    server.route(publicPath(third), endless);
    // The body never ends, so only the cap can have ended the load.
    EXPECT_EQ(loadPublic(third).error, QStringLiteral("Lyrics response exceeded the size limit."));
    // Only the body of exactly the limit was cached; the two oversized ones left nothing behind.
    EXPECT_EQ(cache.count(), 1);
}

TEST_F(SpicyClientTest, CancellationCachesNothing)
{
    FakeResponse hang;
    hang.hang = true;
    server.route(publicPath(), hang);
    CancelToken token;
    QObject context;
    // Cancels once the request has arrived, when the load is waiting for a response that never
    // comes. The lambda holds a copy of the token, which shares its state with the one passed to
    // load. The connection ends with context, at the end of the test.
    QObject::connect(&server, &FakeHttpServer::requestReceived, &context, [token] { token.cancel(); });
    EXPECT_EQ(load(ID, QString(), true, true, token).error, QStringLiteral("cancelled"));
    EXPECT_EQ(cache.count(), 0);
}

TEST_F(SpicyClientTest, AGivenSessionIsUsedAndStaysOpen)
{
    server.route(publicPath(), FakeResponse::json(fixture()));
    server.route(publicPath(OTHER), FakeResponse::json(fixture(OTHER)));
    HttpClient session(RedirectPolicy::refuse, clock);
    // The second load would fail if the first had closed the session it was given.
    for (const QString& id : {ID, OTHER}) {
        const auto result =
            test::await(SpicyLyricsService::load(id, QString(), true, &session, true, {}, environment()));
        EXPECT_TRUE(result.has_value());
    }
    EXPECT_EQ(server.requests().size(), 2);
}

TEST(SpicySessionCacheTest, HoldsFortyEntriesAndEvictsTheOldest)
{
    SpicySessionCache cache;
    for (int i = 0; i < 40; ++i) {
        // Inserted one second apart, so their age order is clear: "0" is the oldest and "39" the
        // newest.
        cache.insert(QString::number(i), std::nullopt, 1000 + i);
    }
    EXPECT_EQ(cache.count(), 40);
    cache.insert(QStringLiteral("40"), std::nullopt, 1040);
    EXPECT_EQ(cache.count(), 40);
    // At 1040 this entry is 40 seconds old and a miss lives for 300, so it was evicted and did not
    // expire.
    EXPECT_FALSE(cache.value(QStringLiteral("0"), 1040));
    EXPECT_TRUE(cache.value(QStringLiteral("1"), 1040));

    // Replacing a held key still makes room first.
    cache.insert(QStringLiteral("20"), std::nullopt, 1041);
    // The oldest entry, "1", is evicted before "20" is overwritten, so 40 entries become 39.
    EXPECT_EQ(cache.count(), 39);
    EXPECT_FALSE(cache.value(QStringLiteral("1"), 1041));
    EXPECT_EQ(cache.value(QStringLiteral("20"), 1041)->inserted, 1041);
}

TEST(SpicySessionCacheTest, EntriesExpireAtTheirTime)
{
    SpicySessionCache cache;
    // An empty SpicyLyricsResult is still a result and is kept for a day; std::nullopt marks a
    // miss and is kept for 300 seconds.
    cache.insert(QStringLiteral("hit"), SpicyLyricsResult{}, 0);
    cache.insert(QStringLiteral("miss"), std::nullopt, 0);
    EXPECT_EQ(cache.value(QStringLiteral("hit"), 0)->expires, 86400);
    EXPECT_TRUE(cache.value(QStringLiteral("miss"), 299.9));
    EXPECT_FALSE(cache.value(QStringLiteral("miss"), 300));
    EXPECT_TRUE(cache.value(QStringLiteral("hit"), 86399.9));
    EXPECT_FALSE(cache.value(QStringLiteral("hit"), 86400));

    // Expired entries leave before the bound is checked.
    for (int i = 0; i < 40; ++i) {
        cache.insert(QString::number(i), std::nullopt, 100);
    }
    // The forty misses from 100 expire at 100 + 300 = 400, so all of them go. Evicting just the
    // oldest would have left 40 entries instead of one.
    cache.insert(QStringLiteral("late"), std::nullopt, 400);
    EXPECT_EQ(cache.count(), 1);
}

TEST(SpicySessionCacheTest, CooldownsAreHeldAndReplaced)
{
    SpicySessionCache cache;
    EXPECT_EQ(cache.remainingCooldown(QStringLiteral("k"), 0), 0);
    // A cooldown is held between 1 and 86400 seconds, so 0.5 becomes 1 and 1e9 below becomes
    // 86400.
    cache.setCooldown(QStringLiteral("k"), 0.5, 10);
    EXPECT_EQ(cache.remainingCooldown(QStringLiteral("k"), 10), 1);
    cache.setCooldown(QStringLiteral("k"), 100, 10);
    // The latest value wins even when it is shorter: 5 replaces 100.
    cache.setCooldown(QStringLiteral("k"), 5, 10);
    EXPECT_EQ(cache.remainingCooldown(QStringLiteral("k"), 10), 5);
    cache.setCooldown(QStringLiteral("k"), 1e9, 10);
    EXPECT_EQ(cache.remainingCooldown(QStringLiteral("k"), 10), 86400);
    // Long after the end the answer is 0, not a negative number, the same as for a key that never
    // had a cooldown.
    EXPECT_EQ(cache.remainingCooldown(QStringLiteral("k"), 1e6), 0);
}
