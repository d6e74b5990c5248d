/*
 * Runs a SpotifyAccount against a fake HTTP server on this machine, a clock the tests move by
 * hand, and a secure store held in memory or in a real keyring. A test queues the token and poll
 * replies first, then signs in or hands over a stored login, pumps the event loop, and compares
 * the status text, the stored tokens and the requests the server recorded. Replies are used up in
 * the order they were queued, so that order is part of each scenario. Time for polls, expiry and
 * timeouts moves only by advancing the clock, while network and store work needs real time in the
 * event loop.
 */
#include "identity/SpotifyAccount.h"

#include "core/PlatformWording.h"
#include "identity/SpotifyOAuth.h"
#include "identity/SpotifyTokenStore.h"
#include "platform/SecretServiceStore.h"
#include "support/EventLoop.h"
#include "support/FakeHttpServer.h"
#include "support/GnomeKeyring.h"
#include "support/InMemorySecureStore.h"
#include "support/LoopbackPort.h"
#include "support/ManualClock.h"
#include "support/RecordingUrlOpener.h"
#include "support/SpotifyReplies.h"
#include "support/TempDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTcpServer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <deque>
#include <limits>

using namespace vt;
using vt::test::FakeHttpServer;
using vt::test::FakeResponse;
using vt::test::RecordedRequest;
using vt::test::spotifyReport;
using vt::test::spotifyTrackId;

namespace {

// Held at file scope because the case tables below keep only the pointer from constData(), which
// is valid only while this array lives.
const QByteArray storeFails = PlatformWording::spotifyLoginStoreFailed().toUtf8();

const QString clientId = QStringLiteral("0123456789abcdef0123456789abcdef");
const QByteArray tokenPath = "/api/token";
const QByteArray pollPath = "/v1/me/player/currently-playing";
const QString liveStatus = QStringLiteral("Spotify connected · live track identification active");
const QString unreachable = QStringLiteral("Could not reach Spotify; local identification remains active.");

// Builds the token endpoint's JSON. An optional argument set to nullopt leaves its member out,
// while an empty array writes an empty string. The tests rely on the difference: a reply without
// scope is accepted, but one with an empty scope counts as permission not granted.
QByteArray tokenReply(const QByteArray& access, std::optional<QByteArray> refresh = QByteArray("refresh-1"),
                      double expiresIn = 3600, const QByteArray& type = "Bearer",
                      std::optional<QByteArray> scope = QByteArray("user-read-currently-playing"))
{
    QJsonObject object{{QStringLiteral("access_token"), QString::fromUtf8(access)},
                       {QStringLiteral("expires_in"), expiresIn},
                       {QStringLiteral("token_type"), QString::fromUtf8(type)}};
    if (refresh) {
        object.insert(QStringLiteral("refresh_token"), QString::fromUtf8(*refresh));
    }
    if (scope) {
        object.insert(QStringLiteral("scope"), QString::fromUtf8(*scope));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Decodes a form body by splitting on '&' and then on the first '=' of each pair. Percent decoding
// leaves a plain '+' alone, so "co%2Bde%2F1" comes back as "co+de/1". A repeated name overwrites
// the earlier one, so the size of the map counts distinct names.
QMap<QString, QString> formOf(const QByteArray& body)
{
    QMap<QString, QString> form;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        form.insert(QUrl::fromPercentEncoding(pair.left(equals)), QUrl::fromPercentEncoding(pair.mid(equals + 1)));
    }
    return form;
}

// The accounts service and the Web API on one fake server. /authorize sends
// the browser back to the redirect address with a code and the state, as the
// real consent page does once the user agrees.
struct FakeSpotify {
    FakeSpotify()
    {
        // The handler captures this and reads the queues when a request arrives, so tests may add
        // replies after construction, and the object has to stay at the same address.
        server.setHandler([this](const RecordedRequest& request) -> FakeResponse {
            if (request.path == "/authorize") {
                const QUrlQuery query(QString::fromUtf8(request.rawQuery));
                // Decoded fully because the value has to become a URL again. The state below is
                // copied in its encoded form instead, so it returns exactly as it was sent.
                QUrl back(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
                // The code is escaped so that its '+' and '/' survive the trip: "co+de/1" travels
                // as "co%2Bde%2F1".
                back.setQuery(QStringLiteral("code=") + QString::fromLatin1(QUrl::toPercentEncoding(code))
                              + QStringLiteral("&state=")
                              + query.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded));
                return FakeResponse::redirect(302, back.toEncoded());
            }
            // Every path other than the token path draws from the poll queue, so a request to an
            // unexpected address would use up a poll reply.
            std::deque<FakeResponse>& queue = request.path == tokenPath ? tokens : polls;
            // An empty queue gives 500 for a token request and 204 for anything else. A test that
            // queues no poll therefore ends with the "no playback reported" status, and an
            // unplanned renewal shows up as a failure.
            if (queue.empty()) {
                FakeResponse fallback;
                fallback.status = request.path == tokenPath ? 500 : 204;
                return fallback;
            }
            FakeResponse next = queue.front();
            queue.pop_front();
            return next;
        });
    }

    // Filters the recorded requests by exact path and keeps their order, so front() is the first
    // one sent and back() the latest.
    QList<RecordedRequest> requestsTo(const QByteArray& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& request : server.requests()) {
            if (request.path == path) {
                out.append(request);
            }
        }
        return out;
    }

    FakeHttpServer server;
    // Contains '+' and '/' on purpose: both change under percent encoding, so a missing or doubled
    // escape on the way to the token endpoint would show.
    QString code = QStringLiteral("co+de/1");
    std::deque<FakeResponse> tokens;
    std::deque<FakeResponse> polls;
};

// Wires one account to its fakes. Members are built from top to bottom and destroyed in reverse,
// so the account, declared last, goes first, while the clock, store and opener its environment
// points to still exist. Moving it up would break that.
struct Fixture {
    // A null store selects the in-memory one. When a store is passed in, memory stays empty and
    // its counters say nothing.
    explicit Fixture(SecureStore* secureStore = nullptr)
        : store(secureStore ? *secureStore : memory), tokenStore(defaults.defaults(), store, endpoints)
    {
        // Both services point at the same fake server, which tells them apart by path alone.
        endpoints.spotifyAccounts = spotify.server.url(QStringLiteral("/"));
        endpoints.spotifyApi = spotify.server.url(QStringLiteral("/"));
        endpoints.spotifyClientId = clientId;
        // With this on, opening the login page also follows its redirect, so a sign-in completes
        // without a user. Tests that need one left waiting switch it off.
        opener.setActsAsBrowser(true);
        environment.endpoints = &endpoints;
        environment.clock = &clock;
        environment.tokenStore = &tokenStore;
        environment.opener = &opener;
        // Each fixture asks for a free port, so the callback listener does not depend on a fixed
        // one being available.
        environment.callbackPort = test::freeLoopbackPort();
        // Built only after the environment has all its pointers and the port, because the
        // environment is what the constructor is given.
        account = std::make_unique<SpotifyAccount>(environment);
    }

    // A login as start-up reads it from the store.
    static QByteArray storedLogin(const QDateTime& expires, const QString& access = QStringLiteral("stored-access"))
    {
        // Goes through the account's own toJson(), so the stored text has the form that start-up
        // parses. The fixed "stored-refresh" lets tests tell this login from one the fake server
        // issued.
        return SpotifyAccount::Tokens{access, QStringLiteral("stored-refresh"), expires}.toJson();
    }

    // Started with a stored login valid for an hour; the first poll has run.
    void startConnected(double validFor = 3600)
    {
        // Expiry is counted from the fixture's clock in whole seconds. With the 60 s renewal
        // margin, 3600 or 64 polls straight away, while 10 makes the first poll renew first.
        const QByteArray login = storedLogin(clock.wallNow().addSecs(qint64(validFor)));
        // The login is handed over through a reader, so neither the saved flag nor the memory
        // store is touched. It is captured by value so the reader does not depend on this
        // function's locals.
        account->start([login] { return std::optional<QByteArray>(login); });
        // Every outcome of the first poll (or of its renewal) says something
        // other than the restore did, and other than the status before it:
        // the restore runs on the store's thread and may come late.
        const QString before = account->status();
        // The outcome of the wait is not checked here. If it runs out, the caller's own checks on
        // status or requests have to show it.
        test::pumpUntil([this, before] {
            const QString status = account->status();
            return status != before && status != QStringLiteral("Spotify connected");
        });
        // A short extra wait for work that follows the status change, before the caller counts
        // requests.
        settle(100);
    }

    // Lets the network and the store finish what they started.
    void settle(int ms = 300)
    {
        // The predicate is always false, so each wait lasts its full time. If requests arrived
        // during the first wait a second one of equal length follows, to let their replies be
        // handled. The default thus takes 300 ms when quiet and 600 ms when busy, in real time;
        // the manual clock stays put.
        const qsizetype before = spotify.server.requests().size();
        test::pumpUntil([] { return false; }, ms);
        if (spotify.server.requests().size() != before) {
            test::pumpUntil([] { return false; }, ms);
        }
    }

    bool signInEnds()
    {
        // True means only that the sign-in is over, whether it succeeded or failed. Callers check
        // the status or connected() to learn which.
        return test::pumpUntil([this] { return !account->connecting(); });
    }

    test::ManualClock clock;
    test::TempDefaults defaults;
    test::InMemorySecureStore memory;
    // Refers to either the memory member or the caller's store. A caller's store must outlive the
    // fixture.
    SecureStore& store;
    Endpoints endpoints;
    SpotifyTokenStore tokenStore;
    FakeSpotify spotify;
    test::RecordingUrlOpener opener;
    SpotifyEnvironment environment;
    std::unique_ptr<SpotifyAccount> account;
};

} // namespace

// Follows one sign-in from the page address through the callback and code exchange to the stored
// login and the first poll, checking what each step passes to the next.
TEST(SpotifyAccountTest, SignInRunsThroughTheBrowserAndTheLoopbackCallback)
{
    Fixture f;
    f.spotify.tokens.push_back(FakeResponse::json(tokenReply("access-1")));
    f.spotify.polls.push_back(FakeResponse::json(test::currentlyPlaying()));
    QStringList statuses;
    // Statuses are collected because "checking playback…" is brief: the poll's result has replaced
    // it by the time the final status is read.
    QObject::connect(f.account.get(), &SpotifyAccount::statusChanged,
                     [&statuses](const QString& status) { statuses.append(status); });

    f.account->connect();
    EXPECT_TRUE(f.account->connecting());
    EXPECT_EQ(f.account->status(), QStringLiteral("Waiting for Spotify login in your browser…"));
    // A second call during a pending sign-in must change nothing. The checks for a single opened
    // page and a single token request would fail if it started another.
    f.account->connect();
    ASSERT_TRUE(f.signInEnds());
    // The sign-in ends before the first poll has been answered, so the poll needs this extra time.
    f.settle();

    // One page, with the seven items of a PKCE request.
    ASSERT_EQ(f.opener.opened().size(), 1);
    const QUrl authorize = f.opener.opened().front();
    EXPECT_EQ(authorize.path(), QStringLiteral("/authorize"));
    const QUrlQuery query(authorize);
    // The count guards against extra parameters. The seven are the six checked below and
    // code_challenge, which is compared later with the verifier.
    EXPECT_EQ(query.queryItems().size(), 7);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("client_id")), clientId);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
              QStringLiteral("http://127.0.0.1:%1/spotify/callback").arg(f.environment.callbackPort));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("scope")), QStringLiteral("user-read-currently-playing"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("state")).size(), 43);

    // The browser landed on the listener's success page.
    ASSERT_FALSE(f.opener.pages().isEmpty());
    EXPECT_EQ(f.opener.pages().back().status, 200);
    EXPECT_EQ(f.opener.pages().back().body, "Spotify connected. You can close this tab and return to Versetide.");

    // The code went to the token endpoint with the verifier of the challenge.
    const auto tokenRequests = f.spotify.requestsTo(tokenPath);
    ASSERT_EQ(tokenRequests.size(), 1);
    const RecordedRequest& exchange = tokenRequests.front();
    EXPECT_EQ(exchange.method, "POST");
    EXPECT_EQ(exchange.header("content-type"), "application/x-www-form-urlencoded");
    // A PKCE client has no secret to present, so it names itself by client_id in the form and
    // sends no authorization header.
    EXPECT_EQ(exchange.header("authorization"), std::nullopt);
    // Checked on the raw body, because a plain '+' in a form stands for a space and the server
    // would then receive a different code.
    EXPECT_TRUE(exchange.body.contains("co%2Bde%2F1"));
    const auto form = formOf(exchange.body);
    EXPECT_EQ(form.value(QStringLiteral("grant_type")), QStringLiteral("authorization_code"));
    EXPECT_EQ(form.value(QStringLiteral("code")), QStringLiteral("co+de/1"));
    EXPECT_EQ(form.value(QStringLiteral("client_id")), clientId);
    // OAuth requires the exchange to repeat the redirect address of the authorization request, so
    // the two are compared with each other rather than with a literal.
    EXPECT_EQ(form.value(QStringLiteral("redirect_uri")),
              query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    // 43 characters is the shortest verifier that PKCE allows.
    EXPECT_EQ(form.value(QStringLiteral("code_verifier")).size(), 43);
    // Recomputing the challenge from the verifier proves that both belong to the same sign-in,
    // which neither value shows alone.
    EXPECT_EQ(SpotifyOAuth::challenge(form.value(QStringLiteral("code_verifier"))),
              query.queryItemValue(QStringLiteral("code_challenge")));
    // The five are grant_type, code, client_id, redirect_uri and code_verifier, so nothing else is
    // sent along.
    EXPECT_EQ(form.size(), 5);

    // Stored, connected, and one poll run with the new token.
    EXPECT_TRUE(f.account->connected());
    EXPECT_FALSE(f.account->connecting());
    EXPECT_EQ(f.account->status(), liveStatus);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Spotify connected · checking playback…")));
    const auto item = f.memory.item(f.tokenStore.query());
    ASSERT_TRUE(item);
    const auto stored = SpotifyAccount::Tokens::fromJson(item->data);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->access, QStringLiteral("access-1"));
    EXPECT_EQ(stored->refresh, QStringLiteral("refresh-1"));
    // Exact equality works because the manual clock has not moved since the reply was handled.
    EXPECT_EQ(stored->expires, f.clock.wallNow().addSecs(3600));
    EXPECT_TRUE(f.defaults->boolean(SpotifyTokenStore::savedFlagKey));
    // The defaults file holds only the flag that a login exists. The token itself must stay in the
    // secure store.
    EXPECT_FALSE(f.defaults.fileContents().contains("access-1"));
    const auto polls = f.spotify.requestsTo(pollPath);
    ASSERT_EQ(polls.size(), 1);
    EXPECT_EQ(polls.front().header("authorization"), "Bearer access-1");
    EXPECT_EQ(f.account->matchingID(spotifyReport()), QString::fromLatin1(spotifyTrackId));
}

// Uses a real keyring instead of the memory store. The keyring and its store are declared outside
// the block, so they outlast the fixture and both accounts that use them.
TEST(SpotifyAccountTest, TheStoredLoginSurvivesInARealKeyringAndSignOutRemovesIt)
{
    test::GnomeKeyring keyring;
    ASSERT_TRUE(keyring.start()) << keyring.error().toStdString();
    SecretServiceStore secrets;
    QByteArray storedJson;
    {
        Fixture f(&secrets);
        f.spotify.tokens.push_back(FakeResponse::json(tokenReply("keyring-access")));
        f.account->connect();
        ASSERT_TRUE(f.signInEnds());
        f.settle();
        ASSERT_TRUE(f.account->connected());
        const auto lookup = secrets.copyMatching(f.tokenStore.query());
        ASSERT_EQ(lookup.status, SecureStore::success);
        // Copied now because the sign-out below deletes the item. A lookup without data becomes an
        // empty array, which the parse at the end would reject.
        storedJson = lookup.data.value_or(QByteArray());

        // A later start restores it through the store's own reader.
        SpotifyAccount restarted(f.environment);
        // Without a reader argument, start() depends on the saved flag, which the sign-in above
        // switched on.
        restarted.start();
        ASSERT_TRUE(test::pumpUntil([&] { return restarted.connected(); }));
        EXPECT_EQ(restarted.status(), QStringLiteral("Spotify connected"));
        f.settle();
        const auto polls = f.spotify.requestsTo(pollPath);
        ASSERT_FALSE(polls.isEmpty());
        EXPECT_EQ(polls.back().header("authorization"), "Bearer keyring-access");

        restarted.disconnect();
        ASSERT_TRUE(test::pumpUntil([&] { return !restarted.connected(); }));
        EXPECT_EQ(restarted.status(), QStringLiteral("Spotify disconnected"));
        // Checks for itemNotFound itself, since any other failure status would not prove that the
        // login was removed.
        EXPECT_EQ(secrets.copyMatching(f.tokenStore.query()).status, SecureStore::itemNotFound);
        EXPECT_FALSE(f.defaults->boolean(SpotifyTokenStore::savedFlagKey));
        EXPECT_FALSE(f.defaults.fileContents().contains("keyring-access"));
    }
    const auto tokens = SpotifyAccount::Tokens::fromJson(storedJson);
    ASSERT_TRUE(tokens);
    EXPECT_EQ(tokens->access, QStringLiteral("keyring-access"));
}

// Covers three start-ups: flag off, flag on with unreadable data, and flag on with an expired
// login.
TEST(SpotifyAccountTest, StartUpRestoresOnlyAReadableLoginAndRunsOnce)
{
    {
        // The flag is off: the store is never asked, even with an item in it.
        Fixture f;
        // The item is valid and would connect if read, so only the missing flag can explain the
        // zero reads.
        f.memory.put(f.tokenStore.query(), Fixture::storedLogin(f.clock.wallNow().addSecs(3600)));
        f.account->start();
        f.settle();
        EXPECT_EQ(f.memory.reads, 0);
        EXPECT_FALSE(f.account->connected());
        EXPECT_EQ(f.account->status(), PlatformWording::spotifyAccountIntro());
    }
    // The three are a login without an expiry, one whose expiry is not a date, and text that is
    // not JSON. Each must be read once, lead to no request, and be left in the store rather than
    // deleted.
    for (const QByteArray& bad :
         {QByteArray("{\"access\":\"a\",\"refresh\":\"r\"}"),
          QByteArray("{\"access\":\"a\",\"refresh\":\"r\",\"expires\":\"soon\"}"), QByteArray("not json")}) {
        Fixture f;
        f.defaults->set(SpotifyTokenStore::savedFlagKey, true);
        f.memory.put(f.tokenStore.query(), bad);
        f.account->start();
        f.settle();
        EXPECT_EQ(f.memory.reads, 1);
        EXPECT_FALSE(f.account->connected()) << bad.constData();
        EXPECT_TRUE(f.spotify.server.requests().isEmpty());
        EXPECT_TRUE(f.memory.item(f.tokenStore.query()));
    }
    {
        // An expired login is restored and renewed by the first poll.
        Fixture f;
        // nullopt leaves refresh_token out of the reply, which is what the last checks of this
        // block depend on.
        f.spotify.tokens.push_back(FakeResponse::json(tokenReply("renewed", std::nullopt)));
        f.spotify.polls.push_back(FakeResponse::json(test::currentlyPlaying()));
        f.defaults->set(SpotifyTokenStore::savedFlagKey, true);
        f.memory.put(f.tokenStore.query(), Fixture::storedLogin(f.clock.wallNow().addSecs(-100)));
        int reads = 0;
        // Wraps the normal read with a counter, so the second start() can be shown not to read
        // again.
        const auto reader = [&reads, &f] {
            ++reads;
            return f.tokenStore.read();
        };
        f.account->start(reader);
        f.account->start(reader);
        f.settle();
        EXPECT_EQ(reads, 1);
        EXPECT_TRUE(f.account->connected());
        const auto renewal = f.spotify.requestsTo(tokenPath);
        ASSERT_EQ(renewal.size(), 1);
        const auto form = formOf(renewal.front().body);
        EXPECT_EQ(form.value(QStringLiteral("grant_type")), QStringLiteral("refresh_token"));
        EXPECT_EQ(form.value(QStringLiteral("refresh_token")), QStringLiteral("stored-refresh"));
        EXPECT_EQ(form.value(QStringLiteral("client_id")), clientId);
        // The first poll already carries the new token, so the expired one was not tried before
        // the renewal.
        EXPECT_EQ(f.spotify.requestsTo(pollPath).front().header("authorization"), "Bearer renewed");
        // No refresh token in the reply: the old one stays.
        const auto stored = SpotifyAccount::Tokens::fromJson(f.memory.item(f.tokenStore.query())->data);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->access, QStringLiteral("renewed"));
        EXPECT_EQ(stored->refresh, QStringLiteral("stored-refresh"));
        EXPECT_EQ(f.account->status(), liveStatus);
    }
}

// Holds the store read open while the user signs out, then lets it deliver a login that would
// otherwise connect.
TEST(SpotifyAccountTest, AStoredLoginReadAfterSignOutIsDropped)
{
    Fixture f;
    QSemaphore release;
    const QByteArray login = Fixture::storedLogin(f.clock.wallNow().addSecs(3600));
    f.account->start([&release, login] {
        // Blocks the reader until the test releases it. This works only because the reader runs
        // off the test's thread; on that thread it would wait for a release that could not come.
        release.acquire();
        return std::optional<QByteArray>(login);
    });
    f.account->disconnect();
    release.release();
    // Waits for the sign-out's own status, because connected() is false from the start and would
    // prove nothing about whether the work is finished.
    ASSERT_TRUE(test::pumpUntil([&] { return f.account->status() == QStringLiteral("Spotify disconnected"); }));
    f.settle(100);
    EXPECT_FALSE(f.account->connected());
    EXPECT_FALSE(f.account->tokens());
    EXPECT_TRUE(f.spotify.server.requests().isEmpty());
}

TEST(SpotifyAccountTest, PollsComeEveryThreeSecondsAndRenewSixtySecondsBeforeExpiry)
{
    Fixture f;
    f.spotify.tokens.push_back(FakeResponse::json(tokenReply("renewed")));
    // 64 s is chosen so the margin falls between two polls: 64 s are left at the first, 61 at the
    // second and 58 at the third, and only the last is under 60.
    f.startConnected(64);
    EXPECT_EQ(f.spotify.requestsTo(pollPath).size(), 1);
    EXPECT_EQ(f.spotify.requestsTo(tokenPath).size(), 0);

    // Just short of the three-second interval, so nothing may be sent. The 0.1 s that follows
    // completes it.
    f.clock.advance(2.9);
    f.settle();
    EXPECT_EQ(f.spotify.requestsTo(pollPath).size(), 1);
    f.clock.advance(0.1);
    f.settle();
    // 61 s left: still no renewal.
    EXPECT_EQ(f.spotify.requestsTo(pollPath).size(), 2);
    EXPECT_EQ(f.spotify.requestsTo(tokenPath).size(), 0);

    f.clock.advance(3);
    f.settle();
    // 58 s left: renewed first, then polled with the new token.
    EXPECT_EQ(f.spotify.requestsTo(tokenPath).size(), 1);
    ASSERT_EQ(f.spotify.requestsTo(pollPath).size(), 3);
    EXPECT_EQ(f.spotify.requestsTo(pollPath).back().header("authorization"), "Bearer renewed");
    EXPECT_EQ(f.account->tokens()->access, QStringLiteral("renewed"));
    // This reply does carry a refresh token, so it replaces "stored-refresh".
    EXPECT_EQ(f.account->tokens()->refresh, QStringLiteral("refresh-1"));
}

// Runs one first poll per table row and checks the status shown, whether a reply is kept, and when
// the next request may go out.
TEST(SpotifyAccountTest, EveryPollOutcomeSetsItsStatusAndRetryTime)
{
    const auto with = [](int status, HttpHeaders headers = {}, QByteArray body = {}) {
        FakeResponse response;
        response.status = status;
        response.headers = std::move(headers);
        response.body = std::move(body);
        return response;
    };
    FakeResponse dropped;
    // The server closes the connection without an answer, which stands for a network failure
    // rather than an HTTP error.
    dropped.drop = true;
    const double inf = std::numeric_limits<double>::infinity();
    // For 429 the header sets the wait within limits: 1 is raised to the 3 s poll interval, 120 is
    // used as it is, and a year (31536000) is cut to 86400. A date is treated like a missing
    // header and gives 60. The 302 row also shows that redirects are not followed, since a request
    // to /elsewhere would get the fallback 204 and its different status.
    const struct {
        const char* name;
        FakeResponse response;
        const char* status;
        double retry; // seconds after the poll; inf for unchanged
        // Whether the account keeps the reply as current. A null item still counts as a reply, so
        // that row is true although there is no track to match.
        bool current;
    } cases[] = {
        {"track", FakeResponse::json(test::currentlyPlaying()), "Spotify connected · live track identification active",
         inf, true},
        {"no item", FakeResponse::json("{\"item\":null}"), "Spotify reports no music track", inf, true},
        {"204", with(204), "Spotify connected · no playback reported by Spotify", inf, false},
        {"401", with(401), "Refreshing Spotify login…", 5, false},
        {"403", with(403),
         "Spotify denied playback access. Check the developer app’s allowed users and account eligibility.", 60, false},
        {"429 of 1", with(429, {{"Retry-After", "1"}}), "Spotify rate limit reached. Retrying automatically.", 3,
         false},
        {"429 of 120", with(429, {{"Retry-After", "120"}}), "Spotify rate limit reached. Retrying automatically.", 120,
         false},
        {"429 of a date", with(429, {{"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT"}}),
         "Spotify rate limit reached. Retrying automatically.", 60, false},
        {"429 without header", with(429), "Spotify rate limit reached. Retrying automatically.", 60, false},
        {"429 of a year", with(429, {{"Retry-After", "31536000"}}),
         "Spotify rate limit reached. Retrying automatically.", 86400, false},
        {"500", with(500), "Spotify temporarily unavailable; local identification remains active.", 15, false},
        {"302", FakeResponse::redirect(302, "/elsewhere"),
         "Spotify temporarily unavailable; local identification remains active.", 15, false},
        {"not JSON", FakeResponse::json("<html>"), "Could not reach Spotify; local identification remains active.", 30,
         false},
        {"mistyped", FakeResponse::json("{\"item\":{\"name\":5}}"),
         "Could not reach Spotify; local identification remains active.", 30, false},
        {"dropped", dropped, "Could not reach Spotify; local identification remains active.", 30, false},
    };
    for (const auto& c : cases) {
        // A new fixture for each row, so no retry time or queued reply carries over to the next.
        Fixture f;
        // A dropped GET is tried again once by the network stack.
        for (int copies = c.response.drop ? 2 : 1; copies > 0; --copies) {
            // Both attempts need a queued drop. With one, the second attempt would get the
            // fallback 204 and the case would look like a success.
            f.spotify.polls.push_back(c.response);
        }
        // The clock stands still during startConnected(), so the retry time is exactly this value
        // plus the row's seconds.
        const double before = f.clock.now();
        f.startConnected();
        ASSERT_FALSE(f.spotify.requestsTo(pollPath).isEmpty()) << c.name;
        EXPECT_EQ(f.account->status(), QString::fromUtf8(c.status)) << c.name;
        // None of these replies signs the user out, not even 401 or 403. Only a failed renewal or
        // a sign-out does that.
        EXPECT_TRUE(f.account->connected()) << c.name;
        EXPECT_EQ(f.account->current().has_value(), c.current) << c.name;
        // Infinity means the poll set no retry time, so there is no moment to advance towards.
        if (std::isinf(c.retry)) {
            EXPECT_TRUE(std::isinf(f.account->retryAt())) << c.name;
        } else {
            EXPECT_DOUBLE_EQ(f.account->retryAt(), before + c.retry) << c.name;
            // Nothing is sent before the retry time.
            const qsizetype sent = f.spotify.requestsTo(pollPath).size();
            // Stops half a second early. For the 500 row that is 14.5 s, several poll intervals
            // in, so it is the retry time that holds the requests back.
            f.clock.advance(c.retry - 0.5);
            f.settle(100);
            EXPECT_EQ(f.spotify.requestsTo(pollPath).size(), sent) << c.name;
        }
    }
}

// A 401 sets a retry time of 5 s while polls are due every 3 s. The one at 3 s is too early, so
// the renewal goes out at 6 s, even though the stored login had almost an hour left.
TEST(SpotifyAccountTest, A401RenewsAtTheNextEligiblePoll)
{
    Fixture f;
    FakeResponse unauthorised;
    unauthorised.status = 401;
    f.spotify.polls.push_back(unauthorised);
    f.spotify.tokens.push_back(FakeResponse::json(tokenReply("after-401")));
    f.startConnected();
    EXPECT_EQ(f.account->status(), QStringLiteral("Refreshing Spotify login…"));
    f.clock.advance(3);
    f.settle();
    EXPECT_EQ(f.spotify.requestsTo(tokenPath).size(), 0);
    f.clock.advance(3);
    f.settle();
    EXPECT_EQ(f.spotify.requestsTo(tokenPath).size(), 1);
    EXPECT_EQ(f.spotify.requestsTo(pollPath).back().header("authorization"), "Bearer after-401");
}

// Separates final answers from passing ones. A rejection, an unusable reply, a missing permission
// or a failed save ends the connection, while a 500 or a reply without expires_in leaves the user
// connected.
TEST(SpotifyAccountTest, ARejectedOrUnusableRenewalEndsTheConnection)
{
    FakeResponse rejected = FakeResponse::json("{\"error\":\"invalid_grant\"}", 400);
    // The accepted rows show how leniently a reply is read: the token type is matched in any
    // letter case, the scope may stand among others with extra spaces between them, and it may be
    // absent altogether.
    const struct {
        const char* name;
        FakeResponse reply;
        bool storeFails;
        const char* status;
        bool connected;
    } cases[] = {
        {"400", rejected, false, "Spotify login expired or was rejected. Reconnect Spotify.", false},
        {"401", FakeResponse::json("{}", 401), false, "Spotify login expired or was rejected. Reconnect Spotify.",
         false},
        {"other token type", FakeResponse::json(tokenReply("a", "r", 3600, "mac")), false,
         "Spotify returned an incomplete login. Reconnect Spotify.", false},
        {"zero lifetime", FakeResponse::json(tokenReply("a", "r", 0)), false,
         "Spotify returned an incomplete login. Reconnect Spotify.", false},
        {"empty access", FakeResponse::json(tokenReply("", "r")), false,
         "Spotify returned an incomplete login. Reconnect Spotify.", false},
        {"empty refresh", FakeResponse::json(tokenReply("a", QByteArray(""))), false,
         "Spotify returned an incomplete login. Reconnect Spotify.", false},
        {"other scopes", FakeResponse::json(tokenReply("a", "r", 3600, "Bearer", QByteArray("user-read-email"))), false,
         "Playback permission was not granted. Reconnect Spotify.", false},
        {"store fails", FakeResponse::json(tokenReply("a")), true, storeFails.constData(), false},
        {"500", FakeResponse::json("{}", 500), false, "Could not reach Spotify; local identification remains active.",
         true},
        {"missing member", FakeResponse::json("{\"access_token\":\"a\",\"token_type\":\"bearer\"}"), false,
         "Could not reach Spotify; local identification remains active.", true},
        {"bearer in any case and scope among others",
         FakeResponse::json(tokenReply("a", "r", 3600, "bEaReR", QByteArray("x  user-read-currently-playing"))), false,
         "Spotify connected · no playback reported by Spotify", true},
        {"no scope", FakeResponse::json(tokenReply("a", "r", 3600, "bearer", std::nullopt)), false,
         "Spotify connected · no playback reported by Spotify", true},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.spotify.tokens.push_back(c.reply);
        if (c.storeFails) {
            // Update and add both fail, so the save cannot succeed by either route.
            f.memory.updateStatus = SecureStore::failure;
            f.memory.addStatus = SecureStore::failure;
        }
        // With 10 s left the login is inside the 60 s margin, so the first poll has to renew and
        // meets the row's reply.
        f.startConnected(10);
        EXPECT_EQ(f.account->status(), QString::fromUtf8(c.status)) << c.name;
        EXPECT_EQ(f.account->connected(), c.connected) << c.name;
        if (!c.connected) {
            // The login stays in memory; nothing polls until a new sign-in.
            EXPECT_TRUE(f.account->tokens()) << c.name;
            EXPECT_EQ(f.spotify.requestsTo(pollPath).size(), 0) << c.name;
            // 60 s covers many poll intervals, so a token count still at 1 shows that the renewal
            // is not tried again.
            f.clock.advance(60);
            f.settle(100);
            EXPECT_EQ(f.spotify.requestsTo(tokenPath).size(), 1) << c.name;
        }
    }
}

// Signs out while a renewal is on its way. Its reply must not bring the login back in memory, in
// the store or in the status.
TEST(SpotifyAccountTest, LateResultsAfterSignOutAreDropped)
{
    Fixture f;
    FakeResponse slow = FakeResponse::json(tokenReply("late"));
    // Holds the reply back for 0.3 s of real time, long enough to sign out after the request has
    // arrived and before it is answered.
    slow.delay = 0.3;
    f.spotify.tokens.push_back(slow);
    const QByteArray login = Fixture::storedLogin(f.clock.wallNow().addSecs(10));
    f.account->start([login] { return std::optional<QByteArray>(login); });
    ASSERT_TRUE(test::pumpUntil([&] { return f.spotify.requestsTo(tokenPath).size() == 1; }));
    f.account->disconnect();
    // Longer than the delay, so the late reply has arrived by the time of the checks.
    f.settle(700);
    EXPECT_EQ(f.account->status(), QStringLiteral("Spotify disconnected"));
    EXPECT_FALSE(f.account->connected());
    // Counts both kinds of write, because a saved token would be restored at the next start even
    // though the user had signed out.
    EXPECT_EQ(f.memory.updates + f.memory.adds, 0);
    EXPECT_EQ(f.spotify.requestsTo(pollPath).size(), 0);
}

// One account goes through a cancelled second sign-in, a failed sign-out, a successful one and a
// cancelled first sign-in. Request and page counts run through the whole test, so each step builds
// on the ones before.
TEST(SpotifyAccountTest, CancelAndSignOut)
{
    Fixture f;
    f.startConnected();
    // Without a browser acting, the sign-in opens its page and then stays pending.
    f.opener.setActsAsBrowser(false);

    // Signing in again pauses the polls until the sign-in ends.
    f.account->connect();
    ASSERT_TRUE(test::pumpUntil([&] { return f.opener.opened().size() == 1; }));
    // Two poll intervals pass, yet the count stays at the one poll made at the start.
    f.clock.advance(6);
    f.settle(100);
    EXPECT_EQ(f.spotify.requestsTo(pollPath).size(), 1);
    f.account->cancelLogin();
    EXPECT_FALSE(f.account->connecting());
    // Cancelling falls back to the login that was there before. The same check after settling
    // shows that no late result overwrites it.
    EXPECT_EQ(f.account->status(), QStringLiteral("Spotify connected"));
    f.settle(100);
    EXPECT_EQ(f.account->status(), QStringLiteral("Spotify connected"));
    // The listener let go of its port.
    QTcpServer port;
    // Listening on the same port succeeds only if the cancelled sign-in has closed its listener.
    // The port is then freed for the sign-in at the end.
    EXPECT_TRUE(port.listen(QHostAddress::LocalHost, f.environment.callbackPort));
    port.close();
    f.clock.advance(3);
    f.settle();
    EXPECT_EQ(f.spotify.requestsTo(pollPath).size(), 2);

    // A store that cannot remove keeps the user signed in.
    f.memory.removeStatus = SecureStore::failure;
    f.account->disconnect();
    // Waits for the status as well as the counter, because the store counts the removal before the
    // account has reported its result.
    ASSERT_TRUE(test::pumpUntil(
        [&] { return f.memory.removes == 1 && f.account->status().startsWith(QStringLiteral("Could")); }));
    EXPECT_EQ(f.account->status(), PlatformWording::spotifyLoginRemoveFailed());
    EXPECT_TRUE(f.account->connected());

    // Clears the forced failure, so the next removal works normally.
    f.memory.removeStatus.reset();
    f.account->disconnect();
    ASSERT_TRUE(test::pumpUntil([&] { return !f.account->connected(); }));
    EXPECT_EQ(f.account->status(), QStringLiteral("Spotify disconnected"));
    EXPECT_FALSE(f.account->tokens());
    EXPECT_FALSE(f.account->current());
    // A poll interval passes after the sign-out and the count must stay at 2, which shows that
    // polling has stopped.
    f.clock.advance(3);
    f.settle(100);
    EXPECT_EQ(f.spotify.requestsTo(pollPath).size(), 2);

    // Cancelling a first sign-in.
    f.account->connect();
    ASSERT_TRUE(test::pumpUntil([&] { return f.opener.opened().size() == 2; }));
    f.account->cancelLogin();
    // No earlier login exists now, so the text says "cancelled" instead of returning to "Spotify
    // connected".
    EXPECT_EQ(f.account->status(), QStringLiteral("Spotify login cancelled"));
    f.settle(100);
    EXPECT_EQ(f.account->status(), QStringLiteral("Spotify login cancelled"));
    EXPECT_FALSE(f.account->connecting());
}

// Each failure is tried with and without an existing login. The reason must be shown in both
// cases, and a login that worked before must go on working.
TEST(SpotifyAccountTest, AFailedSignInSaysWhyAndKeepsThePreviousLogin)
{
    // The same replies can mean something else here than in a renewal. A 500 ends this attempt
    // with "Please try again", and a failed save leaves an existing connection alone, where in a
    // renewal it ends it.
    const struct {
        const char* name;
        FakeResponse token;
        bool storeFails;
        const char* status;
    } cases[] = {
        {"500", FakeResponse::json("{}", 500), false, "Spotify login failed. Please try again."},
        {"400", FakeResponse::json("{}", 400), false, "Spotify login expired or was rejected. Reconnect Spotify."},
        {"no scope granted", FakeResponse::json(tokenReply("a", "r", 60, "Bearer", QByteArray(""))), false,
         "Playback permission was not granted. Reconnect Spotify."},
        {"store fails", FakeResponse::json(tokenReply("a")), true, storeFails.constData()},
    };
    for (const auto& c : cases) {
        for (const bool wasConnected : {false, true}) {
            Fixture f;
            if (wasConnected) {
                f.startConnected();
            }
            // Queued only now, so it serves the code exchange. The stored login has an hour left
            // and asks for no token itself.
            f.spotify.tokens.push_back(c.token);
            if (c.storeFails) {
                // Set after the start, so only the save of the new login is affected.
                f.memory.updateStatus = SecureStore::failure;
                f.memory.addStatus = SecureStore::failure;
            }
            f.account->connect();
            ASSERT_TRUE(f.signInEnds()) << c.name;
            EXPECT_EQ(f.account->status(), QString::fromUtf8(c.status)) << c.name;
            EXPECT_EQ(f.account->connected(), wasConnected) << c.name;
            if (wasConnected) {
                // The old access token is still in use, so new tokens replace it only when the
                // whole sign-in, including the save, has succeeded.
                EXPECT_EQ(f.account->tokens()->access, QStringLiteral("stored-access")) << c.name;
            }
        }
    }
}

TEST(SpotifyAccountTest, TheListenersFailuresEndTheSignIn)
{
    {
        Fixture f;
        QTcpServer squatter;
        // Takes the callback port before the sign-in can listen on it.
        ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, f.environment.callbackPort));
        f.account->connect();
        ASSERT_TRUE(f.signInEnds());
        EXPECT_EQ(f.account->status(),
                  QStringLiteral("Login port 8990 is unavailable. Close another Versetide login and try again."));
        // The listener has to be up before the page opens, otherwise the browser would be sent
        // back to a port this sign-in does not own.
        EXPECT_TRUE(f.opener.opened().isEmpty());
    }
    {
        Fixture f;
        // Makes the opener report that it could not open the page, which must end the sign-in at
        // once instead of leaving it to time out.
        f.opener.setResult(false);
        f.account->connect();
        ASSERT_TRUE(f.signInEnds());
        EXPECT_EQ(f.account->status(), QStringLiteral("Could not open the Spotify login page."));
    }
    {
        Fixture f;
        f.opener.setActsAsBrowser(false);
        f.account->connect();
        // Waits until the page has been opened, so the sign-in is under way before the clock
        // jumps.
        ASSERT_TRUE(test::pumpUntil([&] { return f.opener.opened().size() == 1; }));
        // The sign-in's time limit follows the manual clock, so three minutes pass without a real
        // wait.
        f.clock.advance(180);
        ASSERT_TRUE(f.signInEnds());
        EXPECT_EQ(f.account->status(), QStringLiteral("Spotify login timed out. Try connecting again."));
        EXPECT_TRUE(f.spotify.server.requests().isEmpty());
    }
}

TEST(SpotifyAccountTest, WithoutAClientIdentifierNothingIsSent)
{
    Fixture f;
    // Cleared after the account was built. It still takes effect because the environment holds a
    // pointer to these endpoints, so the identifier is looked up at sign-in.
    f.endpoints.spotifyClientId.clear();
    f.account->connect();
    // The refusal is immediate, so no event loop is needed before this check.
    EXPECT_FALSE(f.account->connecting());
    EXPECT_EQ(f.account->status(), QStringLiteral("Spotify sign-in is not configured in this build."));
    f.settle(100);
    EXPECT_TRUE(f.opener.opened().isEmpty());
    EXPECT_TRUE(f.spotify.server.requests().isEmpty());
}

// Counts the signals over a restore and two identical polls, since listeners should hear about
// changes and not about each poll.
TEST(SpotifyAccountTest, StatusChangesNotifyOnlyWhenTheTextChanges)
{
    Fixture f;
    QStringList statuses;
    int connected = 0;
    QObject::connect(f.account.get(), &SpotifyAccount::statusChanged,
                     [&statuses](const QString& status) { statuses.append(status); });
    QObject::connect(f.account.get(), &SpotifyAccount::connectedChanged, [&connected] { ++connected; });
    f.spotify.polls.push_back({.status = 204});
    f.spotify.polls.push_back({.status = 204});
    f.startConnected();
    f.clock.advance(3);
    f.settle();
    EXPECT_EQ(f.spotify.requestsTo(pollPath).size(), 2);
    EXPECT_EQ(statuses.size(), 2); // connected, then no playback; the second 204 repeats it
    // Raised once, by the restore. Polls that leave the connection as it was do not raise it
    // again.
    EXPECT_EQ(connected, 1);
}

// The first fixture shows a newer reply replacing the track, and the second shows a track growing
// too old without any newer reply.
TEST(SpotifyAccountTest, MatchingNeedsAFreshReplyAndASpotifySource)
{
    Fixture f;
    f.spotify.polls.push_back(FakeResponse::json(test::currentlyPlaying()));
    f.startConnected();
    const QString id = QString::fromLatin1(spotifyTrackId);
    EXPECT_EQ(f.account->matchingID(spotifyReport()), id);
    EXPECT_EQ(f.account->matchingArtists(spotifyReport()), QStringLiteral("Ana, Ben"));
    EXPECT_EQ(f.account->matchingArtworkURL(spotifyReport()), QUrl(QStringLiteral("https://i.example/640")));

    // The polls after it answer 204 and clear the reply.
    f.spotify.polls.push_back({.status = 204});
    // Only 3 s pass, well inside the 10 s limit, so the match is lost because of the 204 and not
    // because of age.
    f.clock.advance(3);
    f.settle();
    EXPECT_EQ(f.account->matchingID(spotifyReport()), std::nullopt);

    // A reply of 10 s or more is stale.
    Fixture g;
    g.spotify.polls.push_back(FakeResponse::json(test::currentlyPlaying()));
    g.spotify.polls.push_back({.status = 500});
    g.startConnected();
    // The event loop is not pumped between moving the clock and checking, so no later poll result
    // is handled and age alone decides.
    g.clock.advance(9.9);
    EXPECT_EQ(g.account->matchingID(spotifyReport()), id);
    // Brings the age to exactly 10 s, which already counts as stale.
    g.clock.advance(0.1);
    EXPECT_EQ(g.account->matchingID(spotifyReport()), std::nullopt);
}
