/*
 * Sends requests through HttpClient to local fake servers and checks both what comes back and what
 * the servers recorded. Simple cases await send() directly; tests that must act during a request
 * start run(), which stores the outcome in a Pending while the test pumps the event loop. Redirect
 * tests use ChainRig, an HTTPS server whose numbered paths count down to an answer, so the hop
 * number fixes how many requests are expected. Timeouts are driven by a ManualClock, with no real
 * waiting.
 */
#include "core/HttpClient.h"
#include "core/UserError.h"
#include "support/EventLoop.h"
#include "support/FakeHttpServer.h"
#include "support/FakeHttpsServer.h"
#include "support/ManualClock.h"
#include "support/TestCertificates.h"

#include <QCoroTask>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::FakeHttpServer;
using vt::test::FakeHttpsServer;
using vt::test::FakeResponse;

namespace {

// Starts a request and keeps its outcome, so the test can move the clock or
// watch the server while it runs.
struct Pending {
    std::optional<HttpResponse> response;
    std::optional<NetworkError::Kind> error;
    bool cancelled = false;
    // Set last, however the request ended, so the other fields are final once this is true.
    bool done = false;
};

// Turns the exceptions of send() into fields, as a test that drops the task could not catch them.
// The request and token are copies owned by the coroutine; the client and out must live until done
// is set.
QCoro::Task<void> run(HttpClient& client, HttpRequest request, CancelToken token, Pending* out)
{
    try {
        out->response = co_await client.send(std::move(request), token);
    } catch (const NetworkError& e) {
        out->error = e.kind();
    } catch (const Cancelled&) {
        out->cancelled = true;
    }
    out->done = true;
}

HttpRequest get(const QUrl& url)
{
    HttpRequest request;
    request.url = url;
    return request;
}

// "/hop/N" redirects to "/hop/N-1", alternately by a relative and an absolute
// address and with a small body to drain; "/hop/0" is the answer. A path in
// `instead` gets its own response.
void serveChain(FakeHttpsServer& server, std::map<QByteArray, FakeResponse> instead = {})
{
    server.http().setHandler([&server, instead](const test::RecordedRequest& request) {
        // Looked up before the hop rule, so a test can replace a link inside the chain, such as
        // "/hop/1", as well as add a path of its own, such as "/form".
        if (const auto it = instead.find(request.path); it != instead.end()) {
            return it->second;
        }
        if (!request.path.startsWith("/hop/")) {
            FakeResponse missing;
            missing.status = 404;
            return missing;
        }
        // Drops the five characters of "/hop/", so "/hop/3" gives 3.
        const int hop = request.path.mid(5).toInt();
        if (hop == 0) {
            return FakeResponse::json("{\"arrived\":true}");
        }
        const QString next = QStringLiteral("/hop/%1").arg(hop - 1);
        // An odd hop answers 302 with a relative address, an even one 301 with an absolute one:
        // "/hop/3" leads to "/hop/2" by path alone, and that leads on to "/hop/1" by its full
        // address.
        FakeResponse moved =
            FakeResponse::redirect(hop % 2 ? 302 : 301, hop % 2 ? next.toUtf8() : server.url(next).toEncoded());
        moved.body = "moved along";
        return moved;
    });
}

// An HTTPS server serving the chain, and a client that trusts it.
struct ChainRig {
    // Declared before the client, so it is destroyed after it and the client never outlives the
    // server it talks to.
    FakeHttpsServer server;
    HttpClient client;

    explicit ChainRig(RedirectPolicy policy, std::map<QByteArray, FakeResponse> instead = {},
                      Clock& clock = Clock::system())
        : client(policy, clock)
    {
        serveChain(server, std::move(instead));
        client.setExtraCaCertificates(test::TestCertificates::trusted());
    }

    QUrl hop(int n) const { return server.url(QStringLiteral("/hop/%1").arg(n)); }
    const QList<test::RecordedRequest>& requests() const { return server.http().requests(); }
};

// For tests with nothing to do while the request runs; those that move the clock or cancel midway
// call run() themselves. If the wait gives up, the Pending comes back without an outcome, so
// callers still check for a response or an error.
Pending sendAndWait(HttpClient& client, HttpRequest request, CancelToken token = {})
{
    Pending pending;
    run(client, std::move(request), std::move(token), &pending);
    EXPECT_TRUE(test::pumpUntil([&] { return pending.done; }));
    return pending;
}

} // namespace

TEST(HttpClientTest, RefusingRedirectsDeliversTheRedirectItself)
{
    FakeHttpServer server;
    server.route("/start", FakeResponse::redirect(302, server.url(QStringLiteral("/elsewhere")).toEncoded()));
    server.route("/elsewhere", FakeResponse::json("{}"));

    HttpClient client(RedirectPolicy::refuse);
    const HttpResponse response = test::await(client.send(get(server.url(QStringLiteral("/start")))));
    // Under this policy a redirect is an ordinary response, with its status and Location left for
    // the caller to read.
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.header("location"), server.url(QStringLiteral("/elsewhere")).toEncoded());
    EXPECT_EQ(server.requestCount("/elsewhere"), 0);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(HttpClientTest, FollowingRedirectsReachesTheTarget)
{
    FakeHttpServer server;
    // The address is only a path, so the client has to resolve it against the one it asked for.
    server.route("/start", FakeResponse::redirect(302, "/elsewhere"));
    server.route("/elsewhere", FakeResponse::json("{\"ok\":true}"));

    HttpClient client(RedirectPolicy::follow);
    const HttpResponse response = test::await(client.send(get(server.url(QStringLiteral("/start")))));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "{\"ok\":true}");
    EXPECT_EQ(server.requestCount("/elsewhere"), 1);
}

TEST(HttpClientTest, HttpsOnlyRefusesAPlainAddressWithoutConnecting)
{
    FakeHttpServer server;
    HttpClient client(RedirectPolicy::httpsOnly);
    // EXPECT_THROW checks only the type of the exception. The inner catch checks the kind, then
    // throws again so that the macro still sees it.
    EXPECT_THROW(
        {
            try {
                test::await(client.send(get(server.url(QStringLiteral("/cover.jpg")))));
            } catch (const NetworkError& e) {
                EXPECT_EQ(e.kind(), NetworkError::Kind::insecureAddress);
                throw;
            }
        },
        NetworkError);
    EXPECT_TRUE(test::pumpUntil([] { return true; }));
    EXPECT_EQ(server.requests().size(), 0);
}

TEST(HttpClientTest, PlainHttpGoesOnlyToLoopback)
{
    HttpClient client;
    Pending pending;
    run(client, get(QUrl(QStringLiteral("http://example.com/api"))), {}, &pending);
    ASSERT_TRUE(test::pumpUntil([&] { return pending.done; }));
    // The kind tells a refusal of the address itself from a failed lookup or connection. The other
    // tests reach their plain HTTP servers because those are on loopback.
    EXPECT_EQ(pending.error, NetworkError::Kind::insecureAddress);
}

TEST(HttpClientTest, StatusesAreRepliesAndRequestsGoOutAsGiven)
{
    FakeHttpServer server;
    FakeResponse missing = FakeResponse::json("{\"error\":\"nope\"}", 404);
    missing.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("12")));
    server.route("/missing", missing);
    server.route("/broken", FakeResponse::json("oops", 502));

    HttpClient client;
    // The encoded plus must arrive as "%2B": decoded on the way, it would become a bare "+", which
    // many servers read as a space.
    HttpRequest request = get(server.url(QStringLiteral("/missing?q=a%2Bb")));
    request.method = "POST";
    request.headers = {{"User-Agent", "Versetide/1.2 (Quillo Quillet)"}, {"Content-Type", "application/json"}};
    request.body = "{\"x\":1}";
    const HttpResponse response = test::await(client.send(request));
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "{\"error\":\"nope\"}");
    // Set as "Retry-After" and read in capitals: header names compare without regard to case.
    EXPECT_EQ(response.header("RETRY-AFTER"), QByteArray("12"));

    const auto& recorded = server.requests().at(0);
    EXPECT_EQ(recorded.method, "POST");
    EXPECT_EQ(recorded.path, "/missing");
    EXPECT_EQ(recorded.rawQuery, "q=a%2Bb");
    EXPECT_EQ(recorded.header("user-agent"), QByteArray("Versetide/1.2 (Quillo Quillet)"));
    EXPECT_EQ(recorded.body, "{\"x\":1}");
    EXPECT_FALSE(recorded.header("Cookie"));

    // An error status is still a reply. Were it thrown as a NetworkError, this await would not
    // return a response to read 502 from.
    EXPECT_EQ(test::await(client.send(get(server.url(QStringLiteral("/broken"))))).status, 502);
}

TEST(HttpClientTest, CookiesAreNeitherKeptNorSent)
{
    FakeHttpServer server;
    FakeResponse withCookie = FakeResponse::json("{}");
    withCookie.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=abc; Path=/")));
    server.route("/first", withCookie);
    server.route("/second", FakeResponse::json("{}"));

    HttpClient client;
    test::await(client.send(get(server.url(QStringLiteral("/first")))));
    test::await(client.send(get(server.url(QStringLiteral("/second")))));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_FALSE(server.requests().at(1).header("Cookie"));
}

TEST(HttpClientTest, IdleTimeoutComesFromTheClock)
{
    FakeHttpServer server;
    FakeResponse silent;
    silent.hang = true;
    server.route("/slow", silent);

    test::ManualClock clock;
    HttpClient client(RedirectPolicy::follow, clock);
    HttpRequest request = get(server.url(QStringLiteral("/slow")));
    request.idleTimeout = 10;
    Pending pending;
    run(client, request, {}, &pending);
    // The clock may move only once the server has the request; this way the time passes while the
    // client waits for the answer.
    ASSERT_TRUE(test::pumpUntil([&] { return server.requests().size() == 1; }));

    // 9.9 stays short of the limit of 10, and the next 0.2 makes 10.1 and passes it.
    clock.advance(9.9);
    EXPECT_FALSE(pending.done);
    clock.advance(0.2);
    ASSERT_TRUE(test::pumpUntil([&] { return pending.done; }));
    ASSERT_TRUE(pending.error);
    EXPECT_EQ(*pending.error, NetworkError::Kind::timedOut);
    EXPECT_EQ(NetworkError::sentence(*pending.error), QStringLiteral("The request timed out."));
    // The timeout must also end the transfer: the server sees its connection close, although it
    // never answered.
    EXPECT_TRUE(test::pumpUntil([&] { return server.closedConnections() == 1; }));
}

TEST(HttpClientTest, BodyCapStopsTheTransferEarly)
{
    // The first two cases send the same 6 MiB against this 5 MiB cap and differ only in how the
    // body is delivered.
    constexpr qint64 cap = 5 * 1024 * 1024;
    struct Case {
        const char* name;
        FakeResponse response;
    };
    FakeResponse announced;
    announced.body = QByteArray(6 * 1024 * 1024, 'a');
    FakeResponse streamed = announced;
    streamed.streamed = true;
    FakeResponse endless;
    endless.endless = true;

    for (const Case& c : {Case{"announced length", announced}, Case{"streamed", streamed}, Case{"endless", endless}}) {
        FakeHttpServer server;
        server.route("/big", c.response);
        HttpClient client;
        HttpRequest request = get(server.url(QStringLiteral("/big")));
        request.maxBodyBytes = cap;
        Pending pending;
        run(client, request, {}, &pending);
        ASSERT_TRUE(test::pumpUntil([&] { return pending.done; })) << c.name;
        // A body that never ends can only fail this way if the cap cut it off.
        EXPECT_EQ(pending.error, NetworkError::Kind::responseTooLarge) << c.name;
    }
}

TEST(HttpClientTest, BodyAtTheCapIsAccepted)
{
    FakeHttpServer server;
    FakeResponse exact;
    exact.body = QByteArray(4096, 'b');
    exact.streamed = true;
    server.route("/exact", exact);
    HttpClient client;
    HttpRequest request = get(server.url(QStringLiteral("/exact")));
    // The cap is inclusive: a body of exactly this many bytes passes.
    request.maxBodyBytes = 4096;
    EXPECT_EQ(test::await(client.send(request)).body.size(), 4096);
}

TEST(HttpClientTest, CancelAbortsAndClosesTheConnection)
{
    FakeHttpServer server;
    FakeResponse silent;
    silent.hang = true;
    server.route("/slow", silent);

    HttpClient client;
    CancelToken token;
    Pending pending;
    run(client, get(server.url(QStringLiteral("/slow"))), token, &pending);
    // Waits until the request is at the server, so the cancel meets a running transfer and not one
    // that has yet to start.
    ASSERT_TRUE(test::pumpUntil([&] { return server.requests().size() == 1; }));
    token.cancel();
    ASSERT_TRUE(test::pumpUntil([&] { return pending.done; }));
    EXPECT_TRUE(pending.cancelled);
    EXPECT_TRUE(test::pumpUntil([&] { return server.closedConnections() == 1; }));
}

TEST(HttpClientTest, AnAlreadyCancelledTokenSendsNothing)
{
    FakeHttpServer server;
    HttpClient client;
    CancelToken token;
    token.cancel();
    // A token cancelled beforehand ends in the same Cancelled exception as a cancel midway, but
    // before the server hears of the request.
    EXPECT_THROW(test::await(client.send(get(server.url(QStringLiteral("/x"))), token)), Cancelled);
    EXPECT_EQ(server.requests().size(), 0);
}

TEST(HttpClientTest, TransportFailuresHaveTheirSentences)
{
    FakeHttpServer server;
    FakeResponse dropped;
    dropped.drop = true;
    server.route("/drop", dropped);

    // A port that was just free: nothing listens there.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        // Port 0 lets the system pick a free port. Leaving the block destroys the probe and closes
        // its listener, so only the number remains.
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }

    HttpClient client;
    Pending lost;
    run(client, get(server.url(QStringLiteral("/drop"))), {}, &lost);
    Pending refused;
    run(client, get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort))), {}, &refused);
    // Both requests run at once on one client, and each must end with its own error: one is
    // dropped after it connected, the other never gets a connection.
    ASSERT_TRUE(test::pumpUntil([&] { return lost.done && refused.done; }));
    EXPECT_EQ(lost.error, NetworkError::Kind::connectionLost);
    EXPECT_EQ(refused.error, NetworkError::Kind::cannotConnect);

    // These errors are built by hand, so that kinds which no request here brings about, such as
    // hostNotFound, have their sentences checked too.
    EXPECT_EQ(NetworkError(NetworkError::Kind::cannotConnect).message(),
              QStringLiteral("Could not connect to the server."));
    EXPECT_EQ(NetworkError(NetworkError::Kind::connectionLost).message(),
              QStringLiteral("The network connection was lost."));
    EXPECT_EQ(NetworkError(NetworkError::Kind::hostNotFound).message(),
              QStringLiteral("A server with the specified hostname could not be found."));
    EXPECT_EQ(NetworkError(NetworkError::Kind::badServerResponse).message(),
              QStringLiteral("The server returned a bad response."));
    EXPECT_EQ(NetworkError(NetworkError::Kind::cannotParseResponse).message(),
              QStringLiteral("The response could not be parsed."));
    EXPECT_EQ(NetworkError(NetworkError::Kind::cancelled).message(), QStringLiteral("The request was cancelled."));
}

TEST(HttpClientTest, RedirectChainsOfUpToFiveHopsArriveOverOneConnection)
{
    struct Case {
        RedirectPolicy policy;
        int hops;
    };
    for (const Case& c :
         {Case{RedirectPolicy::follow, 1}, Case{RedirectPolicy::follow, 3}, Case{RedirectPolicy::follow, 5},
          Case{RedirectPolicy::httpsOnly, 1}, Case{RedirectPolicy::httpsOnly, 3}, Case{RedirectPolicy::httpsOnly, 5}}) {
        const std::string name = std::string(c.policy == RedirectPolicy::follow ? "follow" : "httpsOnly") + ", "
            + std::to_string(c.hops) + " hops";
        ChainRig rig(c.policy);
        const Pending pending = sendAndWait(rig.client, get(rig.hop(c.hops)));
        ASSERT_TRUE(pending.response) << name;
        EXPECT_EQ(pending.response->status, 200) << name;
        EXPECT_EQ(pending.response->body, "{\"arrived\":true}") << name;
        // The response carries the address that answered in the end, not the one first asked for.
        EXPECT_EQ(pending.response->url.toString(), rig.hop(0).toString()) << name;
        // The final answer is a request too: from "/hop/3" the server sees hops 3, 2, 1 and 0,
        // which makes four.
        EXPECT_EQ(rig.requests().size(), c.hops + 1) << name;
        // Every hop was read to its end, so the connection served the next.
        EXPECT_EQ(rig.server.acceptedConnections(), 1) << name;
    }
}

TEST(HttpClientTest, ASixthRedirectFailsWithoutBeingRequested)
{
    for (RedirectPolicy policy : {RedirectPolicy::follow, RedirectPolicy::httpsOnly}) {
        ChainRig rig(policy);
        const Pending pending = sendAndWait(rig.client, get(rig.hop(6)));
        EXPECT_FALSE(pending.response);
        EXPECT_EQ(pending.error, NetworkError::Kind::badServerResponse);
        // The server sees hops 6 down to 1, and each of them redirects. The answer of "/hop/1" is
        // the sixth redirect, one more than allowed, so "/hop/0" is never asked for.
        EXPECT_EQ(rig.requests().size(), 6);
        EXPECT_EQ(rig.server.http().requestCount("/hop/0"), 0);
    }
}

TEST(HttpClientTest, ARedirectFromHttpsToPlainHttpFailsAndNothingGoesOutInClear)
{
    for (RedirectPolicy policy : {RedirectPolicy::follow, RedirectPolicy::httpsOnly}) {
        FakeHttpServer clear;
        clear.route("/cover.jpg", FakeResponse::json("{}"));
        // Hops 3 and 2 redirect as usual and hop 1 points at the plain server, hence three
        // requests. A plain loopback address is fine for the follow policy when asked for
        // directly, so its refusal here comes from the step down from HTTPS.
        ChainRig rig(policy,
                     {{"/hop/1", FakeResponse::redirect(302, clear.url(QStringLiteral("/cover.jpg")).toEncoded())}});
        const Pending pending = sendAndWait(rig.client, get(rig.hop(3)));
        EXPECT_FALSE(pending.response);
        EXPECT_EQ(pending.error, NetworkError::Kind::insecureAddress);
        EXPECT_EQ(rig.requests().size(), 3);
        EXPECT_TRUE(test::pumpUntil([] { return true; }));
        EXPECT_EQ(clear.requests().size(), 0);
        // Counts connections as well as requests, as one opened and left without a request would
        // not show in the line above.
        EXPECT_EQ(clear.openConnections() + clear.closedConnections(), 0);
    }
}

TEST(HttpClientTest, LaterHopsKeepTheIdleTimeoutTheBodyCapAndTheCancel)
{
    FakeResponse silent;
    silent.hang = true;
    FakeResponse big;
    big.body = QByteArray(4096, 'c');

    // The second hop never answers: the idle timeout still holds there.
    {
        test::ManualClock clock;
        ChainRig rig(RedirectPolicy::httpsOnly, {{"/hop/1", silent}}, clock);
        HttpRequest request = get(rig.hop(2));
        request.idleTimeout = 10;
        Pending pending;
        run(rig.client, request, {}, &pending);
        // Two requests mean that "/hop/2" has redirected and the silent "/hop/1" is being waited
        // on, so the time advanced below counts against the later hop.
        ASSERT_TRUE(test::pumpUntil([&] { return rig.requests().size() == 2; }));
        clock.advance(9.9);
        EXPECT_FALSE(pending.done);
        clock.advance(0.2);
        ASSERT_TRUE(test::pumpUntil([&] { return pending.done; }));
        EXPECT_EQ(pending.error, NetworkError::Kind::timedOut);
    }
    // The cap holds for the answer at the end of the chain.
    {
        ChainRig rig(RedirectPolicy::follow, {{"/hop/0", big}});
        HttpRequest request = get(rig.hop(3));
        // One byte less than the 4096 of the answer; the same request passes below with the cap at
        // exactly 4096.
        request.maxBodyBytes = 4095;
        EXPECT_EQ(sendAndWait(rig.client, request).error, NetworkError::Kind::responseTooLarge);
        request.maxBodyBytes = 4096;
        EXPECT_EQ(sendAndWait(rig.client, request).response->body.size(), 4096);
    }
    // A cancel while a later hop waits ends the whole request.
    {
        ChainRig rig(RedirectPolicy::follow, {{"/hop/0", silent}});
        CancelToken token;
        Pending pending;
        run(rig.client, get(rig.hop(2)), token, &pending);
        // Hops 2, 1 and 0 have been asked for, and the last one hangs, so the cancel arrives at
        // the end of the chain.
        ASSERT_TRUE(test::pumpUntil([&] { return rig.requests().size() == 3; }));
        token.cancel();
        ASSERT_TRUE(test::pumpUntil([&] { return pending.done; }));
        EXPECT_TRUE(pending.cancelled);
    }
}

TEST(HttpClientTest, OnlyA307Or308RedirectKeepsTheMethodAndBody)
{
    for (int status : {302, 303, 307, 308}) {
        ChainRig rig(RedirectPolicy::httpsOnly, {{"/form", FakeResponse::redirect(status, "/hop/0")}});
        HttpRequest request = get(rig.server.url(QStringLiteral("/form")));
        request.method = "POST";
        // Content-Type describes the body and must go when the body goes; User-Agent describes the
        // client and stays on each request.
        request.headers = {{"Content-Type", "application/json"}, {"User-Agent", "Versetide"}};
        request.body = "{\"x\":1}";
        ASSERT_TRUE(sendAndWait(rig.client, request).response) << status;
        ASSERT_EQ(rig.requests().size(), 2) << status;
        const test::RecordedRequest& second = rig.requests().at(1);
        // After 302 or 303 the second request is a GET with an empty body; after 307 or 308 it is
        // the same POST again.
        const bool keeps = status == 307 || status == 308;
        EXPECT_EQ(second.method, keeps ? "POST" : "GET") << status;
        EXPECT_EQ(second.body, keeps ? "{\"x\":1}" : "") << status;
        EXPECT_EQ(second.header("Content-Type").has_value(), keeps) << status;
        EXPECT_EQ(second.header("User-Agent"), QByteArray("Versetide")) << status;
    }
}
