/*
 * Drives the login callback listener over real loopback sockets and checks the helpers of
 * SpotifyOAuth beside it. Fixture starts the run coroutine, which waits in authorize() and records
 * its outcome in a Wait; a RawClient then sends handmade bytes and collects the reply. Listener,
 * client and coroutine live in the test's own thread, so they make progress while test::pumpUntil
 * runs the event loop, and an outcome is checked after pumping for wait.done. Time comes from a
 * ManualClock and the browser is a RecordingUrlOpener, so no test waits three minutes or opens a
 * page.
 */
#include "identity/SpotifyCallbackListener.h"
#include "identity/SpotifyOAuth.h"
#include "lyrics/SpicyLyricsError.h"
#include "support/EventLoop.h"
#include "support/LoopbackPort.h"
#include "support/ManualClock.h"
#include "support/RecordingUrlOpener.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace vt;

namespace {

// Made of letters, digits, hyphen and underscore, so callback() can put it in a query without
// percent-encoding.
const QString expectedState = QStringLiteral("st4te-Value_0123456789abcdefghijklmnopqrstu");

// Compared byte for byte, header order included. Content-Length counts the body alone, 66 bytes
// here and 54 in the refusal, and has to change together with the sentence.
const QByteArray accepted = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nCache-Control: no-store\r\n"
                            "Content-Length: 66\r\nConnection: close\r\n\r\n"
                            "Spotify connected. You can close this tab and return to Versetide.";
const QByteArray refused =
    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nCache-Control: no-store\r\n"
    "Content-Length: 54\r\nConnection: close\r\n\r\n"
    "Login not accepted. Return to Versetide and try again.";

// A port nobody listens on right now, so parallel tests never share one.
// A raw client: what it sends is exactly what the listener reads.
struct RawClient {
    explicit RawClient(quint16 port)
    {
        // Both handlers capture this, so a RawClient must stay where it was built; the test that
        // holds eight of them keeps them behind unique_ptr.
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
        // The system completes the handshake from the listen queue, so this blocking wait can
        // succeed before the listener has run at all.
        connected = socket.waitForConnected(5000);
    }

    void send(const QByteArray& bytes)
    {
        socket.write(bytes);
        // Hands the bytes to the system now instead of on the next turn of the event loop.
        socket.flush();
    }

    // Until the listener closes the connection; gives what it answered.
    QByteArray awaitClose()
    {
        // The state check covers a socket that never connected: it emits no disconnected signal
        // and would otherwise be pumped for until the time limit.
        test::pumpUntil([this] { return closed || socket.state() == QAbstractSocket::UnconnectedState; });
        received += socket.readAll();
        return received;
    }

    QTcpSocket socket;
    QByteArray received;
    bool connected = false;
    bool closed = false;
};

QByteArray request(const QByteArray& target, const QByteArray& host = "127.0.0.1:8990",
                   const QByteArray& method = "GET")
{
    QByteArray out = method + " " + target + " HTTP/1.1\r\n";
    // An empty host leaves the header out entirely instead of sending one without a value.
    if (!host.isEmpty()) {
        out += "Host: " + host + "\r\n";
    }
    return out + "User-Agent: test\r\n\r\n";
}

// The code goes in as given, so a caller that wants reserved characters must encode them itself:
// a%2Bb%20c is read as "a+b c".
QByteArray callback(const QByteArray& code = "the-code")
{
    return "/spotify/callback?code=" + code + "&state=" + expectedState.toUtf8();
}

// What became of one authorize() call. At most one of code, message and cancelled is set;
// resumptions counts how often the coroutine got past its wait and has to end at 1.
struct Wait {
    std::optional<QString> code;
    std::optional<QString> message;
    bool cancelled = false;
    bool done = false;
    int resumptions = 0;
};

// The url is taken by value because the coroutine outlives the expression that started it, whereas
// listener and out are a reference and a pointer and must outlive the wait. An exception of
// another type skips the last two lines, so done stays false and the test pumping for it fails.
QCoro::Task<void> run(SpotifyCallbackListener& listener, QUrl url, Wait* out)
{
    try {
        out->code = co_await listener.authorize(url);
    } catch (const SpicyLyricsError& e) {
        out->message = e.message();
    } catch (const Cancelled&) {
        out->cancelled = true;
    }
    ++out->resumptions;
    out->done = true;
}

// One listener on its own port, opened with a recording browser.
struct Fixture {
    Fixture() : port(test::freeLoopbackPort()), listener(expectedState, opener, clock, port) {}

    void start()
    {
        // A QCoro task runs as soon as it is called, up to its first suspension, so nothing has to
        // await it here.
        task.emplace(run(listener, QUrl(QStringLiteral("http://127.0.0.1:1/authorize?x=1")), &wait));
        // A login that fails at once may never be seen listening; wait.done then ends the pump
        // early.
        test::pumpUntil([this] { return listener.isListening() || wait.done; }, 2000);
    }

    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(port); }

    // Uses a new connection and returns once the listener has closed it, so successive exchanges
    // do not pile up against the limit on open connections.
    QByteArray exchange(const QByteArray& bytes)
    {
        RawClient client(port);
        client.send(bytes);
        return client.awaitClose();
    }

    // Members are built in declaration order, so clock, opener and port must stay above the
    // listener that receives them.
    test::ManualClock clock;
    test::RecordingUrlOpener opener;
    quint16 port;
    SpotifyCallbackListener listener;
    Wait wait;
    std::optional<QCoro::Task<void>> task;
};

} // namespace

TEST(SpotifyCallbackListenerTest, AValidCallbackIsAnsweredAndEndsTheWaitWithItsCode)
{
    Fixture f;
    f.start();
    ASSERT_TRUE(f.listener.isListening());
    ASSERT_EQ(f.opener.opened().size(), 1);
    EXPECT_EQ(f.opener.opened().front(), QUrl(QStringLiteral("http://127.0.0.1:1/authorize?x=1")));

    EXPECT_EQ(f.exchange(request(callback("a%2Bb%20c"), f.host())), accepted);
    ASSERT_TRUE(test::pumpUntil([&] { return f.wait.done; }));
    EXPECT_EQ(f.wait.code, QStringLiteral("a+b c"));
    EXPECT_FALSE(f.listener.isListening());

    // One-shot: a second finish changes nothing.
    f.listener.finish(QStringLiteral("other"));
    // The condition is never true, so this just runs the loop for 50 ms and gives a wrong second
    // resumption time to show.
    test::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(f.wait.resumptions, 1);
    EXPECT_EQ(f.wait.code, QStringLiteral("a+b c"));
}

TEST(SpotifyCallbackListenerTest, TheDefaultPortIsTheRedirectPort)
{
    EXPECT_EQ(SpotifyCallbackListener::defaultPort, 8990);
}

TEST(SpotifyCallbackListenerTest, HostHeaderNameIsCaselessAndItsValueTrimmed)
{
    Fixture f;
    f.start();
    // Header names are caseless in HTTP and blanks around a value are not part of it, so this must
    // count the same as the plain form.
    const QByteArray bytes = "GET " + callback() + " HTTP/1.1\r\nHOST:   " + f.host() + " \t\r\n\r\n";
    EXPECT_EQ(f.exchange(bytes), accepted);
    ASSERT_TRUE(test::pumpUntil([&] { return f.wait.done; }));
    EXPECT_EQ(f.wait.code, QStringLiteral("the-code"));
}

TEST(SpotifyCallbackListenerTest, EveryOtherRequestIsRefusedAndTheWaitGoesOn)
{
    Fixture f;
    f.start();
    const QByteArray host = f.host();
    const QByteArray state = expectedState.toUtf8();
    // Near misses around a valid callback, and some plain strangers. A repeated state is refused
    // even though both copies are right, an error item is refused even beside a valid code and
    // state, and a Host line after the blank line is body, which leaves that request without a
    // host.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"loopback name as host", request(callback(), "localhost:" + QByteArray::number(f.port))},
        {"no host", request(callback(), "")},
        {"host without port", request(callback(), "127.0.0.1")},
        {"POST", request(callback(), host, "POST")},
        {"lower-case get", request(callback(), host, "get")},
        {"four parts", "GET " + callback() + " HTTP/1.1 extra\r\nHost: " + host + "\r\n\r\n"},
        {"two states", request(callback() + "&state=" + state, host)},
        {"wrong state", request("/spotify/callback?code=c&state=nope", host)},
        {"empty state", request("/spotify/callback?code=c&state=", host)},
        {"no state", request("/spotify/callback?code=c", host)},
        {"two codes", request(callback() + "&code=d", host)},
        {"empty code", request("/spotify/callback?code=&state=" + state, host)},
        {"no code", request("/spotify/callback?state=" + state, host)},
        {"error item", request(callback() + "&error=access_denied", host)},
        {"fragment", request(callback() + "#frag", host)},
        {"further segment", request("/spotify/callback/more?code=c&state=" + state, host)},
        {"no query", request("/spotify/callback", host)},
        {"icon", request("/favicon.ico", host)},
        {"not http", QByteArray("hello\r\n\r\n")},
        {"host only in the body", "GET " + callback() + " HTTP/1.1\r\n\r\nHost: " + host + "\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.exchange(c.bytes), refused) << c.name;
        EXPECT_FALSE(f.wait.done) << c.name;
    }
    EXPECT_TRUE(f.listener.isListening());
    // The refusals must not have used up the wait: the same listener still takes the right
    // callback.
    EXPECT_EQ(f.exchange(request(callback(), host)), accepted);
    ASSERT_TRUE(test::pumpUntil([&] { return f.wait.done; }));
    EXPECT_EQ(f.wait.code, QStringLiteral("the-code"));
}

TEST(SpotifyCallbackListenerTest, ARequestInChunksIsAnsweredOnceItsHeaderEnds)
{
    Fixture f;
    f.start();
    const QByteArray bytes = request(callback(), f.host());
    RawClient client(f.port);
    ASSERT_TRUE(client.connected);
    // A multi-byte character split between chunks is not yet text.
    const QByteArray withAccent = bytes.left(bytes.size() - 2) + "X-Name: caf\xc3";
    client.send(withAccent);
    test::pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(client.received.isEmpty());
    client.send("\xa9\r\n\r\n");
    EXPECT_EQ(client.awaitClose(), accepted);
    ASSERT_TRUE(test::pumpUntil([&] { return f.wait.done; }));
    EXPECT_EQ(f.wait.code, QStringLiteral("the-code"));
}

TEST(SpotifyCallbackListenerTest, OversizedRequestsAndEarlyClosesLoseTheirConnectionWithoutReply)
{
    Fixture f;
    f.start();

    // 16384 bytes ending in the header end are still read.
    QByteArray atLimit = request("/favicon.ico", f.host());
    // Pads before the closing blank line. The added line break and name take 9 bytes, so with a
    // filler of 16384 minus the old size minus 9 the total lands exactly on the limit.
    atLimit.insert(atLimit.size() - 4, "\r\nX-Pad: " + QByteArray(16384 - atLimit.size() - 9, 'a'));
    ASSERT_EQ(atLimit.size(), 16384);
    EXPECT_EQ(f.exchange(atLimit), refused);

    {
        RawClient client(f.port);
        client.send(QByteArray(16385, 'a'));
        EXPECT_EQ(client.awaitClose(), QByteArray());
    }
    {
        QByteArray over = request(callback(), f.host());
        // A callback that would be accepted but for its size, one byte over the limit. It must be
        // dropped, not answered from the part that fits.
        over.insert(over.size() - 4, "\r\nX-Pad: " + QByteArray(16385 - over.size() - 9, 'a'));
        RawClient client(f.port);
        client.send(over);
        EXPECT_EQ(client.awaitClose(), QByteArray());
    }
    {
        RawClient client(f.port);
        client.send("GET /spotify/callback?code=c");
        // The listener has to have taken the connection first; otherwise the count is 0 from the
        // start and the next check proves nothing.
        test::pumpUntil([&] { return f.listener.openConnections() == 1; });
        client.socket.disconnectFromHost();
        EXPECT_TRUE(test::pumpUntil([&] { return f.listener.openConnections() == 0; }));
        EXPECT_TRUE(client.received.isEmpty());
    }
    EXPECT_FALSE(f.wait.done);
    EXPECT_EQ(f.exchange(request(callback(), f.host())), accepted);
    ASSERT_TRUE(test::pumpUntil([&] { return f.wait.done; }));
    EXPECT_EQ(f.wait.code, QStringLiteral("the-code"));
}

TEST(SpotifyCallbackListenerTest, ANinthConnectionIsCancelledAtOnce)
{
    Fixture f;
    f.start();
    std::vector<std::unique_ptr<RawClient>> open;
    for (int i = 0; i < 8; ++i) {
        open.push_back(std::make_unique<RawClient>(f.port));
    }
    // A client can be connected before the listener has counted it, so the ninth must wait until
    // eight are registered.
    ASSERT_TRUE(test::pumpUntil([&] { return f.listener.openConnections() == 8; }));
    RawClient ninth(f.port);
    EXPECT_EQ(ninth.awaitClose(), QByteArray());
    EXPECT_TRUE(ninth.closed || ninth.socket.state() == QAbstractSocket::UnconnectedState);
    EXPECT_EQ(f.listener.openConnections(), 8);

    // Being full does not stop the listener from serving the connections it already holds.
    open[3]->send(request(callback(), f.host()));
    EXPECT_EQ(open[3]->awaitClose(), accepted);
    ASSERT_TRUE(test::pumpUntil([&] { return f.wait.done; }));
    // The listener is done: the others are dropped without a reply.
    for (auto& client : open) {
        client->awaitClose();
    }
    EXPECT_EQ(open[0]->received, QByteArray());
    EXPECT_EQ(f.listener.openConnections(), 0);
}

TEST(SpotifyCallbackListenerTest, ABusyPortFailsBeforeTheBrowserOpens)
{
    test::ManualClock clock;
    test::RecordingUrlOpener opener;
    QTcpServer squatter;
    // Port 0 lets the system choose a free port, which the listener is then told to use.
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    SpotifyCallbackListener listener(expectedState, opener, clock, squatter.serverPort());
    Wait wait;
    auto task = run(listener, QUrl(QStringLiteral("http://127.0.0.1:1/authorize")), &wait);
    ASSERT_TRUE(test::pumpUntil([&] { return wait.done; }));
    EXPECT_EQ(wait.message,
              QStringLiteral("Login port 8990 is unavailable. Close another Versetide login and try again."));
    EXPECT_TRUE(opener.opened().isEmpty());
}

TEST(SpotifyCallbackListenerTest, ABrowserThatDoesNotOpenEndsTheSignIn)
{
    Fixture f;
    // Has to come before start(), because the page is opened while authorize() is starting.
    f.opener.setResult(false);
    f.start();
    ASSERT_TRUE(test::pumpUntil([&] { return f.wait.done; }));
    EXPECT_EQ(f.wait.message, QStringLiteral("Could not open the Spotify login page."));
    EXPECT_FALSE(f.listener.isListening());
}

TEST(SpotifyCallbackListenerTest, ItTimesOutAfter180Seconds)
{
    Fixture f;
    f.start();
    RawClient idle(f.port);
    ASSERT_TRUE(test::pumpUntil([&] { return f.listener.openConnections() == 1; }));
    // The clock is moved by hand: 179.9 seconds are not enough, and the further 0.1 reaches the
    // limit. The idle connection is there to show that a timeout drops open clients too.
    f.clock.advance(179.9);
    EXPECT_FALSE(f.wait.done);
    f.clock.advance(0.1);
    ASSERT_TRUE(test::pumpUntil([&] { return f.wait.done; }));
    EXPECT_EQ(f.wait.message, QStringLiteral("Spotify login timed out. Try connecting again."));
    EXPECT_EQ(idle.awaitClose(), QByteArray());
    EXPECT_FALSE(f.listener.isListening());
}

TEST(SpotifyCallbackListenerTest, FinishingWithACancellationClosesEverythingAndResumesOnce)
{
    Fixture f;
    f.start();
    RawClient idle(f.port);
    ASSERT_TRUE(test::pumpUntil([&] { return f.listener.openConnections() == 1; }));
    // The second call finds the wait already ended and must be ignored, since resuming a coroutine
    // that has finished is undefined behaviour.
    f.listener.finish(std::make_exception_ptr(Cancelled()));
    f.listener.finish(std::make_exception_ptr(Cancelled()));
    ASSERT_TRUE(test::pumpUntil([&] { return f.wait.done; }));
    test::pumpUntil([] { return false; }, 50);
    EXPECT_TRUE(f.wait.cancelled);
    EXPECT_EQ(f.wait.resumptions, 1);
    EXPECT_EQ(idle.awaitClose(), QByteArray());
    EXPECT_FALSE(f.listener.isListening());
    // Nothing listens any more.
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, f.port);
    EXPECT_FALSE(late.waitForConnected(1000));
}

TEST(SpotifyOAuthTest, CallbackCodeReadsOnlyAnExactCallback)
{
    const QString state = QStringLiteral("abc");
    EXPECT_EQ(SpotifyOAuth::callbackCode(QStringLiteral("/spotify/callback?state=abc&code=xyz"), state),
              QStringLiteral("xyz"));
    // %62 is the letter b, so the state is compared after decoding. An unknown item such as other
    // does no harm, and the items may come in either order.
    EXPECT_EQ(SpotifyOAuth::callbackCode(QStringLiteral("/spotify/callback?state=a%62c&code=x%2By&other=1"), state),
              QStringLiteral("x+y"));
    // Path, item names and state are matched with their letter case, a code without a value counts
    // as none, and a doubled slash or a fragment spoils an otherwise right target.
    for (const char* target : {"/spotify/callback?state=abc", "/spotify/callbackx?state=abc&code=c",
                               "/spotify/callback?state=ABC&code=c", "/spotify/callback?State=abc&code=c",
                               "/spotify/callback?state=abc&code=c&error=x", "/spotify/callback?state=abc&code",
                               "//spotify/callback?state=abc&code=c", "/spotify/callback?state=abc&code=c#f"}) {
        EXPECT_EQ(SpotifyOAuth::callbackCode(QString::fromUtf8(target), state), std::nullopt) << target;
    }
}

TEST(SpotifyOAuthTest, VerifiersAreUnpaddedBase64UrlAndChallengesFollowS256)
{
    // The example pair of RFC 7636: the SHA-256 of the verifier's text, written as base64url
    // without padding.
    EXPECT_EQ(SpotifyOAuth::challenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    QSet<QString> seen;
    for (int i = 0; i < 64; ++i) {
        const QString value = SpotifyOAuth::random();
        // 43 characters is the unpadded base64url length of 32 bytes: 256 bits at 6 bits a
        // character, rounded up.
        ASSERT_EQ(value.size(), 43);
        for (const QChar c : value) {
            ASSERT_TRUE((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
                        || c == u'_')
                << value.toStdString();
        }
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 64);
}
