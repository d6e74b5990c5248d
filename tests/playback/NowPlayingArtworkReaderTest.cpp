/*
 * Checks the order in which NowPlayingArtworkReader looks for a cover: artwork from the
 * now-playing item, then the perl-based adapter, then an artwork request to the session. Each
 * stage can be given an image of its own colour, so the colour of the result tells which one
 * supplied it, and run or request counts show which were skipped. An item that is absent or
 * belongs to another song ends the search. Fake players, servers and executables stand in for the
 * system, and the request timeout runs on a manual clock.
 */
#include "playback/NowPlayingArtworkReader.h"

#include "platform/MprisNowPlayingSession.h"

#include "support/EventLoop.h"
#include "support/FakeExecutable.h"
#include "support/FakeHttpsServer.h"
#include "support/FakeMprisPlayer.h"
#include "support/ManualClock.h"
#include "support/ShortPaletteBitmap.h"
#include "support/SolidPng.h"
#include "support/TestCertificates.h"

#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QSslConfiguration>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

using namespace vt;
using vt::test::FakeExecutable;

namespace {

QByteArray png(QColor colour)
{
    return test::solidPng({2, 2}, colour);
}

// The defaults agree with itemFor and payload in title, artist and bundle, so a test changes just
// the part whose mismatch it wants to see.
MusicSnapshot song(const QString& title = QStringLiteral("Song"),
                   std::optional<QString> bundle = QStringLiteral("org.example.web"))
{
    MusicSnapshot report;
    report.title = title;
    report.artist = QStringLiteral("Artist");
    report.sourceBundleIdentifier = std::move(bundle);
    return report;
}

// A session with one item and a scripted artwork request.
class ScriptedSession final : public NowPlayingSession {
public:
    explicit ScriptedSession(vt::test::ManualClock& clock) : m_clock(clock) {}

    std::optional<NowPlayingItem> item;
    std::optional<QByteArray> requested;
    // Seconds of the manual clock before the request answers.
    double requestDelay = 0;
    // Goes up when a request starts, before its delay, so a test can wait for this count and then
    // move the clock.
    int requests = 0;

    // The item is copied out under the mutex that setItem also takes, so a replacement during a
    // running load can't be seen half done. Once a load has started, change the item through
    // setItem and not through the field.
    std::optional<NowPlayingItem> nowPlayingItem() override
    {
        std::lock_guard lock(m_mutex);
        return item;
    }
    std::vector<NowPlayingPlayer> players() override { return {}; }
    bool sendCommand(NowPlayingCommand, std::optional<double>) override { return false; }
    // Pays no attention to the cancel token, so a delayed answer still arrives after the reader
    // has given up. The image is taken after the sleep, which means the value of requested at that
    // moment is the one returned.
    QCoro::Task<std::optional<QByteArray>> requestArtwork(CancelToken) override
    {
        ++requests;
        if (requestDelay > 0) {
            co_await m_clock.sleep(requestDelay);
        }
        co_return requested;
    }

    void setItem(std::optional<NowPlayingItem> value)
    {
        std::lock_guard lock(m_mutex);
        item = std::move(value);
    }

private:
    vt::test::ManualClock& m_clock;
    std::mutex m_mutex;
};

NowPlayingItem itemFor(const QString& title, std::optional<QByteArray> artwork = std::nullopt)
{
    NowPlayingItem made;
    made.info.title = title;
    made.info.artist = QStringLiteral("Artist");
    made.info.artworkData = std::move(artwork);
    made.player.displayName = QStringLiteral("Web");
    made.player.bundleIdentifier = QStringLiteral("org.example.web");
    return made;
}

// The adapter's resources and a perl that records its arguments and prints
// `output`.
struct AdapterFixture {
    FakeExecutable fakes;
    QString perl;

    // Creates the resources the adapter looks for, an empty framework directory and an empty
    // script file, beside the fake perl. Their content doesn't matter because the fake perl prints
    // the given output without running the script.
    explicit AdapterFixture(const QByteArray& output, int status = 0)
    {
        QDir(fakes.dir()).mkpath(QStringLiteral("MediaRemoteAdapter.framework"));
        QFile script(fakes.path(QStringLiteral("mediaremote-adapter.pl")));
        script.open(QIODevice::WriteOnly);
        perl = fakes.writeRecording(QStringLiteral("perl"), output, status);
    }
    bool ran() const { return fakes.hasRun(QStringLiteral("perl")); }
};

// The extra text is inserted right after the artwork value, so it must begin with a comma to keep
// the JSON valid. The title goes in without escaping and must therefore hold no quotes or
// backslashes.
QByteArray payload(const QString& title, const QByteArray& art, const QByteArray& extra = {})
{
    return R"({"title":")" + title.toUtf8() + R"(","artist":"Artist","artworkData":")" + art.toBase64() + "\"" + extra
        + "}";
}

// The members depend on each other in declaration order: the session needs the clock, the bridge
// needs both, the runner needs the adapter's directory and perl, and the reader needs the rest.
// Reordering them would pass on objects that aren't built yet.
struct ReaderFixture {
    vt::test::ManualClock clock;
    ScriptedSession session{clock};
    // The path to osascript doesn't exist, so the bridge has to rely on the scripted session.
    SystemMediaBridge bridge{session, clock, ChildProcess::system(), QStringLiteral("/nonexistent/osascript")};
    AdapterFixture adapter;
    MediaRemoteArtworkAdapter runner{adapter.fakes.dir(), ChildProcess::system(), adapter.perl};
    NowPlayingArtworkReader reader{bridge, runner, session, clock};

    // By default the adapter prints an empty object, which holds no artwork and lets the search
    // move on to the artwork request.
    explicit ReaderFixture(const QByteArray& adapterOutput = "{}") : adapter(adapterOutput) {}
};

// No image gives an invalid colour, which differs from the colours used here, so a missing cover
// fails the comparison without dereferencing an empty optional.
QColor colourOf(const std::optional<QImage>& image)
{
    return image ? image->pixelColor(0, 0) : QColor();
}

} // namespace

// Title and artist must be equal, including case: "Artist" and "artist" don't match. The bundle is
// compared when both sides have one, so a report without it still matches.
TEST(NowPlayingArtworkReaderTest, matchesByTitleArtistAndBundleWhenBothHaveOne)
{
    EXPECT_TRUE(NowPlayingArtworkReader::matches(song(), song()));
    EXPECT_TRUE(NowPlayingArtworkReader::matches(song(), song(QStringLiteral("Song"), std::nullopt)));
    EXPECT_FALSE(NowPlayingArtworkReader::matches(song(), song(QStringLiteral("Song"), QStringLiteral("org.other"))));
    EXPECT_FALSE(NowPlayingArtworkReader::matches(song(), song(QStringLiteral("Other"))));
    MusicSnapshot otherArtist = song();
    otherArtist.artist = QStringLiteral("artist");
    EXPECT_FALSE(NowPlayingArtworkReader::matches(song(), otherArtist));
}

// Decoding and matching are separate steps. Malformed JSON structure gives no payload at all,
// while a well-formed payload can still refuse its artwork because the song differs or the image
// data is unusable.
TEST(NowPlayingArtworkReaderTest, thePayloadGivesArtworkOnlyForItsReport)
{
    const QByteArray art = png(Qt::red);
    auto decoded = [](const QByteArray& json) { return MediaRemoteArtworkAdapter::Payload::decode(json); };
    MusicSnapshot noArtist = song(QStringLiteral("Song"), std::nullopt);
    noArtist.artist.clear();
    // A payload without an artist matches a report whose artist is empty, but not one that names
    // an artist.
    const auto withoutArtist = decoded(R"({"title":"Song","artworkData":")" + art.toBase64() + "\"}");
    ASSERT_TRUE(withoutArtist);
    EXPECT_EQ(withoutArtist->artwork(noArtist), art);
    EXPECT_FALSE(withoutArtist->artwork(song(QStringLiteral("Song"), std::nullopt)));

    // Media may be played by a helper process on behalf of an application, so the report's bundle
    // may equal either the helper's or the parent's. A third bundle is refused, and a report
    // without one is accepted.
    const auto parent = decoded(
        payload(QStringLiteral("Song"), art,
                R"(,"bundleIdentifier":"org.example.helper","parentApplicationBundleIdentifier":"org.example.web")"));
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->artwork(song()), art);
    EXPECT_EQ(parent->artwork(song(QStringLiteral("Song"), QStringLiteral("org.example.helper"))), art);
    EXPECT_FALSE(parent->artwork(song(QStringLiteral("Song"), QStringLiteral("org.example.other"))));
    EXPECT_EQ(parent->artwork(song(QStringLiteral("Song"), std::nullopt)), art);

    EXPECT_FALSE(decoded(payload(QStringLiteral("Song"), art))->artwork(song(QStringLiteral("Other"))));
    EXPECT_FALSE(decoded(R"({"title":"Song","artist":"Artist","artworkData":"@@@"})")
                     ->artwork(song(QStringLiteral("Song"), std::nullopt)));
    EXPECT_FALSE(decoded(R"({"title":"Song","artist":"Artist"})")->artwork(song(QStringLiteral("Song"), std::nullopt)));
    // The encoded text is 28 * 1024 * 1024 + 1 = 29360129 characters. The payload still decodes,
    // but it yields no artwork.
    const QByteArray tooLong(29'360'129, 'A');
    EXPECT_FALSE(decoded(R"({"title":"Song","artist":"Artist","artworkData":")" + tooLong + "\"}")
                     ->artwork(song(QStringLiteral("Song"), std::nullopt)));
    // A title of the wrong type rejects the whole payload, as does a top-level array in the next
    // check.
    EXPECT_FALSE(decoded(R"({"title":7})"));
    EXPECT_FALSE(decoded("[]"));
}

TEST(NowPlayingArtworkReaderTest, theNowPlayingReportsOwnArtworkComesFirst)
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        GTEST_SKIP() << "no session bus";
    }
    vt::test::FakeMprisPlayer player(QStringLiteral("cover"), QStringLiteral("Web"), QStringLiteral("org.example.web"));
    // The cover is embedded in the metadata as a data URL, so no network access is needed. Blue
    // here and red from the adapter make the source of the result visible.
    player.setMetadata(
        {{QStringLiteral("xesam:title"), QStringLiteral("Song")},
         {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Artist")}},
         {QStringLiteral("mpris:artUrl"), QString::fromLatin1("data:image/png;base64," + png(Qt::blue).toBase64())}});
    vt::test::ManualClock clock;
    MprisNowPlayingSession session(QDBusConnection::sessionBus(), clock);
    SystemMediaBridge bridge(session, clock, ChildProcess::system(), QStringLiteral("/nonexistent/osascript"));
    AdapterFixture adapter(payload(QStringLiteral("Song"), png(Qt::red)));
    MediaRemoteArtworkAdapter runner(adapter.fakes.dir(), ChildProcess::system(), adapter.perl);
    NowPlayingArtworkReader reader(bridge, runner, session, clock);
    EXPECT_EQ(colourOf(vt::test::await(reader.load(song()))), QColor(Qt::blue));
    EXPECT_FALSE(adapter.ran());
}

namespace {

// The reads of the player's properties: the position alone, or all of them.
int propertyReads(const vt::test::FakeMprisPlayer& player)
{
    const auto calls = player.calls();
    return int(std::count_if(calls.begin(), calls.end(), [](const vt::test::FakeMprisPlayer::Call& call) {
        return call.member == QStringLiteral("Get") || call.member == QStringLiteral("GetAll");
    }));
}

} // namespace

// A cover the player keeps at an https address is fetched from the address of
// the one read that matched the song; the player is not asked again.
TEST(NowPlayingArtworkReaderTest, anHttpsCoverAsksThePlayerOnce)
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        GTEST_SKIP() << "no session bus";
    }
    // The trusted test certificate has to be in the default configuration before the fetch starts,
    // otherwise the TLS handshake with the local server would fail and no cover would arrive.
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificates(vt::test::TestCertificates::trusted());
    QSslConfiguration::setDefaultConfiguration(trusting);
    vt::test::FakeHttpsServer server;
    server.http().route("/cover.png", vt::test::FakeResponse{200, {}, png(Qt::magenta)});

    vt::test::FakeMprisPlayer player(QStringLiteral("remote"), QStringLiteral("Web"),
                                     QStringLiteral("org.example.web"));
    player.setMetadata({{QStringLiteral("xesam:title"), QStringLiteral("Song")},
                        {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Artist")}},
                        {QStringLiteral("mpris:artUrl"), server.url(QStringLiteral("/cover.png")).toString()}});
    vt::test::ManualClock clock;
    MprisNowPlayingSession session(QDBusConnection::sessionBus(), clock);
    // The cost of a read is measured for a player the session already follows, so the test first
    // waits until that is the case.
    ASSERT_TRUE(vt::test::pumpUntil([&] { return session.followsPlayers(); }, 5000));
    SystemMediaBridge bridge(session, clock, ChildProcess::system(), QStringLiteral("/nonexistent/osascript"));
    // With no resource directory and no perl, the adapter can't supply a cover, which leaves the
    // player's address as the source.
    MediaRemoteArtworkAdapter runner(QString(), ChildProcess::system(), QStringLiteral("/nonexistent/perl"));
    NowPlayingArtworkReader reader(bridge, runner, session, clock);

    // What one read of a followed player costs.
    ASSERT_TRUE(session.nowPlayingItem());
    // The first read may include one-off work, so the count is taken after it and the second read
    // supplies the measured cost.
    const int warm = propertyReads(player);
    ASSERT_TRUE(session.nowPlayingItem());
    const int oneRead = propertyReads(player) - warm;
    // If a read made no property calls, the comparison below would be zero against zero and prove
    // nothing.
    ASSERT_GT(oneRead, 0);

    const int before = propertyReads(player);
    EXPECT_EQ(colourOf(vt::test::await(reader.load(song()))), QColor(Qt::magenta));
    // The load may cost exactly one read. A second look at the player could return the address of
    // the next song.
    EXPECT_EQ(propertyReads(player) - before, oneRead);
    EXPECT_EQ(server.http().requestCount("/cover.png"), 1);
}

// Both later stages hold artwork that would fit, red in the adapter and green in the request.
// Neither may be used when there is no item or when the item is another song, even though that
// item brings its own blue image.
TEST(NowPlayingArtworkReaderTest, noOrAnotherNowPlayingReportEndsTheSearch)
{
    ReaderFixture fixture(payload(QStringLiteral("Song"), png(Qt::red)));
    fixture.session.requested = png(Qt::green);
    EXPECT_FALSE(vt::test::await(fixture.reader.load(song())));
    fixture.session.setItem(itemFor(QStringLiteral("Other"), png(Qt::blue)));
    EXPECT_FALSE(vt::test::await(fixture.reader.load(song())));
    EXPECT_FALSE(fixture.adapter.ran());
    EXPECT_EQ(fixture.session.requests, 0);
}

TEST(NowPlayingArtworkReaderTest, theAdapterRunsWithItsArgumentsAndRecordsTheOwner)
{
    ReaderFixture fixture(
        payload(QStringLiteral("Song"), png(Qt::red),
                R"(,"bundleIdentifier":"org.example.helper","parentApplicationBundleIdentifier":"org.example.web")"));
    // The item matches but has no artwork of its own, which is the condition for starting the
    // adapter.
    fixture.session.setItem(itemFor(QStringLiteral("Song")));
    EXPECT_EQ(colourOf(vt::test::await(fixture.reader.load(song()))), QColor(Qt::red));
    EXPECT_EQ(fixture.adapter.fakes.recordedArguments(QStringLiteral("perl")),
              (QStringList{fixture.adapter.fakes.path(QStringLiteral("mediaremote-adapter.pl")),
                           fixture.adapter.fakes.path(QStringLiteral("MediaRemoteAdapter.framework")),
                           QStringLiteral("get")}));
    // The match is remembered in static state and read without the runner object. The stored
    // bundle is the parent application's, not the helper's that the payload also names.
    const auto owner = MediaRemoteArtworkAdapter::matchedApplication();
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->title, QStringLiteral("Song"));
    EXPECT_EQ(owner->artist, QStringLiteral("Artist"));
    EXPECT_EQ(owner->bundleIdentifier, QStringLiteral("org.example.web"));
    EXPECT_EQ(fixture.session.requests, 0);
}

TEST(NowPlayingArtworkReaderTest, theAdapterGivesNothingForFailuresAndFloods)
{
    struct Case {
        const char* what;
        QByteArray body;
    };
    // The exit status counts even when the output is valid JSON. The flood is 30 * 1024 * 1024 + 1
    // = 31457281 bytes, one past the limit. In the third case the background sleep inherits the
    // output and keeps it open after the script itself has ended, so waiting for end of file would
    // take 30 s.
    const QList<Case> cases{
        {"non-zero exit", "printf '{}'\nexit 3"},
        {"one byte past 30 MiB", "head -c 31457281 /dev/zero"},
        {"a grandchild holding the output", "sleep 30 &\nprintf '{}'"},
        {"not JSON", "printf 'garbage'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdapterFixture adapter("");
        const QString perl =
            adapter.fakes.write(QStringLiteral("perl-") + QString::fromLatin1(c.what).replace(u' ', u'-'), c.body);
        MediaRemoteArtworkAdapter runner(adapter.fakes.dir(), ChildProcess::system(), perl);
        EXPECT_FALSE(vt::test::await(runner.load(song(QStringLiteral("Song"), std::nullopt))));
    }
    // The perl exists here but the script and framework don't, and the adapter must notice that
    // before it starts a process.
    FakeExecutable empty;
    MediaRemoteArtworkAdapter noResources(empty.dir(), ChildProcess::system(),
                                          empty.writeRecording(QStringLiteral("perl"), "{}"));
    EXPECT_FALSE(vt::test::await(noResources.load(song())));
    EXPECT_FALSE(empty.hasRun(QStringLiteral("perl")));
}

TEST(NowPlayingArtworkReaderTest, theArtworkRequestIsTheLastStageAndTimesOutOnce)
{
    ReaderFixture fixture;
    fixture.session.setItem(itemFor(QStringLiteral("Song")));
    fixture.session.requested = png(Qt::green);
    EXPECT_EQ(colourOf(vt::test::await(fixture.reader.load(song()))), QColor(Qt::green));
    EXPECT_TRUE(fixture.adapter.ran());

    // An answer after the 3-second timeout changes nothing.
    fixture.session.requestDelay = 5;
    auto late = fixture.reader.load(song());
    // The outer optional says whether the load has finished and the inner one whether it found a
    // cover, so "still waiting" and "finished without a cover" stay distinct.
    std::optional<std::optional<QImage>> result;
    // The coroutine uses the captures stored in this lambda object, so the lambda and the
    // variables it refers to must outlive the running task.
    auto runner = [&]() -> QCoro::Task<void> { result = co_await std::move(late); };
    auto running = runner();
    // The count is 2 because the first load already made one request. Moving the clock before the
    // request has begun would start its delay too late.
    ASSERT_TRUE(vt::test::pumpUntil([&] { return fixture.session.requests == 2; }));
    fixture.clock.advance(2.9);
    // Runs the event loop for a short real time, so that a result arriving too early would show up
    // before the check.
    vt::test::pumpUntil([] { return false; }, 50);
    EXPECT_FALSE(result);
    fixture.clock.advance(0.1);
    ASSERT_TRUE(vt::test::pumpUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    // The clock is now at 8 s, past the request's 5 s delay, so its late answer is released after
    // the load has already finished.
    fixture.clock.advance(5);
    vt::test::pumpUntil([] { return false; }, 50);

    // A request whose item changed meanwhile gives nothing.
    fixture.session.requestDelay = 0;
    fixture.session.requested = png(Qt::green);
    // A separate fixture has its own clock and request count, apart from the timed-out request
    // above.
    ReaderFixture moved;
    moved.session.setItem(itemFor(QStringLiteral("Song")));
    moved.session.requested = png(Qt::green);
    moved.session.requestDelay = 1;
    auto changing = moved.reader.load(song());
    std::optional<std::optional<QImage>> changed;
    auto watch = [&]() -> QCoro::Task<void> { changed = co_await std::move(changing); };
    auto watching = watch();
    ASSERT_TRUE(vt::test::pumpUntil([&] { return moved.session.requests == 1; }));
    // Replaced while the request is waiting. Its 1 s delay is well inside the 3 s timeout, so the
    // empty result comes from the new item and not from a timeout.
    moved.session.setItem(itemFor(QStringLiteral("Next song")));
    moved.clock.advance(1);
    ASSERT_TRUE(vt::test::pumpUntil([&] { return changed.has_value(); }));
    EXPECT_FALSE(*changed);
}

TEST(NowPlayingArtworkReaderTest, everyStageGivesA32BitCover)
{
    // The item's own bytes, the adapter's and the request's: each decoded
    // cover leaves no indexed image behind.
    const QByteArray bitmap = vt::test::shortPaletteBitmap();
    // Three fixtures carry the same bitmap, each at a different stage: in the item, in the
    // adapter's payload and in the request's answer.
    ReaderFixture own;
    own.session.setItem(itemFor(QStringLiteral("Song"), bitmap));
    ReaderFixture adapter(payload(QStringLiteral("Song"), bitmap, R"(,"bundleIdentifier":"org.example.web")"));
    adapter.session.setItem(itemFor(QStringLiteral("Song")));
    ReaderFixture requested;
    requested.session.setItem(itemFor(QStringLiteral("Song")));
    requested.session.requested = bitmap;
    const char* stages[] = {"own bytes", "adapter", "request"};
    int stage = 0;
    // The order must agree with the stage names above, which are picked by a running index.
    for (ReaderFixture* fixture : {&own, &adapter, &requested}) {
        SCOPED_TRACE(stages[stage++]);
        const std::optional<QImage> cover = vt::test::await(fixture->reader.load(song()));
        ASSERT_TRUE(cover);
        // Indexed images store palette numbers instead of colours, so each stage has to convert;
        // RGB32 with the size unchanged at 8 x 8 shows that it did.
        EXPECT_EQ(cover->format(), QImage::Format_RGB32);
        EXPECT_EQ(cover->size(), QSize(8, 8));
    }
    // These three checks confirm that each fixture got its cover from the intended stage. Without
    // them one stage could answer for another and the format test would still pass.
    EXPECT_FALSE(own.adapter.ran());
    EXPECT_TRUE(adapter.adapter.ran());
    EXPECT_EQ(requested.session.requests, 1);
}
