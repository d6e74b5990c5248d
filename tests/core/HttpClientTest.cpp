#include "core/HttpClient.h"
#include "core/UserError.h"
#include "support/EventLoop.h"
#include "support/FakeHttpServer.h"
#include "support/ManualClock.h"

#include <QCoroTask>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::FakeHttpServer;
using vt::test::FakeResponse;

namespace {

// Starts a request and keeps its outcome, so the test can move the clock or
// watch the server while it runs.
struct Pending {
    std::optional<HttpResponse> response;
    std::optional<NetworkError::Kind> error;
    bool cancelled = false;
    bool done = false;
};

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

} // namespace

TEST(HttpClientTest, RefusingRedirectsDeliversTheRedirectItself)
{
    FakeHttpServer server;
    server.route("/start", FakeResponse::redirect(302, server.url("/elsewhere").toEncoded()));
    server.route("/elsewhere", FakeResponse::json("{}"));

    HttpClient client(RedirectPolicy::refuse);
    const HttpResponse response = test::await(client.send(get(server.url("/start"))));
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.header("location"), server.url("/elsewhere").toEncoded());
    EXPECT_EQ(server.requestCount("/elsewhere"), 0);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(HttpClientTest, FollowingRedirectsReachesTheTarget)
{
    FakeHttpServer server;
    server.route("/start", FakeResponse::redirect(302, "/elsewhere"));
    server.route("/elsewhere", FakeResponse::json("{\"ok\":true}"));

    HttpClient client(RedirectPolicy::follow);
    const HttpResponse response = test::await(client.send(get(server.url("/start"))));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "{\"ok\":true}");
    EXPECT_EQ(server.requestCount("/elsewhere"), 1);
}

TEST(HttpClientTest, HttpsOnlyRefusesAPlainAddressWithoutConnecting)
{
    FakeHttpServer server;
    HttpClient client(RedirectPolicy::httpsOnly);
    EXPECT_THROW(
        {
            try {
                test::await(client.send(get(server.url("/cover.jpg"))));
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
    run(client, get(QUrl("http://example.com/api")), {}, &pending);
    ASSERT_TRUE(test::pumpUntil([&] { return pending.done; }));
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
    HttpRequest request = get(server.url("/missing?q=a%2Bb"));
    request.method = "POST";
    request.headers = {{"User-Agent", "Versetide/1.2 (Quillo Quillet)"}, {"Content-Type", "application/json"}};
    request.body = "{\"x\":1}";
    const HttpResponse response = test::await(client.send(request));
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "{\"error\":\"nope\"}");
    EXPECT_EQ(response.header("RETRY-AFTER"), QByteArray("12"));

    const auto& recorded = server.requests().at(0);
    EXPECT_EQ(recorded.method, "POST");
    EXPECT_EQ(recorded.path, "/missing");
    EXPECT_EQ(recorded.rawQuery, "q=a%2Bb");
    EXPECT_EQ(recorded.header("user-agent"), QByteArray("Versetide/1.2 (Quillo Quillet)"));
    EXPECT_EQ(recorded.body, "{\"x\":1}");
    EXPECT_FALSE(recorded.header("Cookie"));

    EXPECT_EQ(test::await(client.send(get(server.url("/broken")))).status, 502);
}

TEST(HttpClientTest, CookiesAreNeitherKeptNorSent)
{
    FakeHttpServer server;
    FakeResponse withCookie = FakeResponse::json("{}");
    withCookie.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=abc; Path=/")));
    server.route("/first", withCookie);
    server.route("/second", FakeResponse::json("{}"));

    HttpClient client;
    test::await(client.send(get(server.url("/first"))));
    test::await(client.send(get(server.url("/second"))));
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
    HttpRequest request = get(server.url("/slow"));
    request.idleTimeout = 10;
    Pending pending;
    run(client, request, {}, &pending);
    ASSERT_TRUE(test::pumpUntil([&] { return server.requests().size() == 1; }));

    clock.advance(9.9);
    EXPECT_FALSE(pending.done);
    clock.advance(0.2);
    ASSERT_TRUE(test::pumpUntil([&] { return pending.done; }));
    ASSERT_TRUE(pending.error);
    EXPECT_EQ(*pending.error, NetworkError::Kind::timedOut);
    EXPECT_EQ(NetworkError::sentence(*pending.error), QStringLiteral("The request timed out."));
    EXPECT_TRUE(test::pumpUntil([&] { return server.closedConnections() == 1; }));
}

TEST(HttpClientTest, BodyCapStopsTheTransferEarly)
{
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
        HttpRequest request = get(server.url("/big"));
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
    HttpRequest request = get(server.url("/exact"));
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
    run(client, get(server.url("/slow")), token, &pending);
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
    EXPECT_THROW(test::await(client.send(get(server.url("/x")), token)), Cancelled);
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
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }

    HttpClient client;
    Pending lost;
    run(client, get(server.url("/drop")), {}, &lost);
    Pending refused;
    run(client, get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort))), {}, &refused);
    ASSERT_TRUE(test::pumpUntil([&] { return lost.done && refused.done; }));
    EXPECT_EQ(lost.error, NetworkError::Kind::connectionLost);
    EXPECT_EQ(refused.error, NetworkError::Kind::cannotConnect);

    EXPECT_EQ(NetworkError(NetworkError::Kind::cannotConnect).message(), QStringLiteral("Could not connect to the server."));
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
