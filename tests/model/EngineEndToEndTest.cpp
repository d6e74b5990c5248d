// The whole engine against a real player: mpv on this test's own session
// bus, LRCLIB played by a loopback server, everything between them live.

#include "core/Clock.h"
#include "model/EngineServices.h"
#include "model/LiveServices.h"
#include "model/PlayerModel.h"
#include "support/EventLoop.h"
#include "support/FakeHttpServer.h"
#include "support/FakeMprisPlayer.h"
#include "support/InMemorySecureStore.h"
#include "support/TempDefaults.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QScopeGuard>

#include <algorithm>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::FakeHttpServer;
using vt::test::FakeResponse;
using vt::test::MpvPeer;
using vt::test::pumpUntil;

namespace {

// Shared by the mpv track and the LRCLIB record, so that the two match; the second test also
// searches the log for this title.
const QString toneTitle = QStringLiteral("Versetide Tone");
const QString toneArtist = QStringLiteral("Sine Wave");
constexpr int toneSeconds = 20;

// Builds an LRCLIB record with a synced line every 2 s, each half a second late: for second 2 it
// writes "[00:02.50]line at 2". With 20 seconds that makes ten lines, from 0.5 to 18.5. The
// duration equals the length of the track mpv is given.
QJsonObject record()
{
    QString lrc;
    for (int second = 0; second < toneSeconds; second += 2) {
        lrc += QStringLiteral("[00:%1.50]line at %2\n").arg(second, 2, 10, QLatin1Char('0')).arg(second);
    }
    return QJsonObject{{QStringLiteral("trackName"), toneTitle}, {QStringLiteral("artistName"), toneArtist},
                       {QStringLiteral("albumName"), QString()}, {QStringLiteral("duration"), toneSeconds},
                       {QStringLiteral("instrumental"), false},  {QStringLiteral("syncedLyrics"), lrc}};
}

// The live engine with LRCLIB at `lrclib`, its own settings and secure store.
struct LiveEngine {
    explicit LiveEngine(const FakeHttpServer& lrclib) : live(options(lrclib, temp, store)) {}

    // The options hold pointers to temp and store and do not own them, so both have to outlive the
    // services built from the result.
    static LiveServicesOptions options(const FakeHttpServer& lrclib, test::TempDefaults& temp,
                                       test::InMemorySecureStore& store)
    {
        LiveServicesOptions options;
        // Starts from blank endpoints and sets LRCLIB alone, which is why the second test can
        // expect the log to say that no lyrics backend is configured.
        options.endpoints = Endpoints{};
        options.endpoints.lrclib = lrclib.url(QStringLiteral("/"));
        options.defaults = &temp.defaults();
        options.secureStore = &store;
        return options;
    }

    // The order of these members matters: temp and store are constructed before live, which is
    // given their addresses, and are destroyed after it.
    test::TempDefaults temp;
    test::InMemorySecureStore store;
    LiveServices live;
};

} // namespace

TEST(EngineEndToEndTest, FollowsARealPlayerFromFirstReportToItsExit)
{
    // Without a usable mpv the test is skipped with the reason and not failed.
    if (const QString reason = MpvPeer::unavailableReason(); !reason.isEmpty()) {
        GTEST_SKIP() << reason.toStdString();
    }

    FakeHttpServer lrclib;
    // Both the exact lookup and the search can find the song; the search wraps the same record in
    // an array. Any other path gets a 404.
    lrclib.setHandler([](const vt::test::RecordedRequest& request) {
        if (request.path == "/api/get") {
            return FakeResponse::json(QJsonDocument(record()).toJson(QJsonDocument::Compact));
        }
        if (request.path == "/api/search") {
            return FakeResponse::json(QJsonDocument(QJsonArray{record()}).toJson(QJsonDocument::Compact));
        }
        return FakeResponse{.status = 404};
    });

    LiveEngine engine(lrclib);
    LiveServices& live = engine.live;
    test::TempDefaults& temp = engine.temp;

    // Held by pointer so that the test can end the player midway by resetting it. It is started
    // before the model, so there is a player to report from the outset.
    auto mpv = std::make_unique<MpvPeer>(toneTitle, toneArtist, toneSeconds);
    ASSERT_TRUE(mpv->start());

    // mpv plays in real time, so the model has to run on the system clock for its predicted
    // positions to keep up.
    Clock& clock = Clock::system();
    PlayerModel model(engineServices(live), temp.defaults(), clock);
    QStringList statuses;
    // Connected before start, so that the first status is recorded too; it is checked further
    // down, when the model has long moved on.
    QObject::connect(&model, &PlayerModel::statusChanged, [&] { statuses.append(model.status()); });
    ASSERT_EQ(model.start(StartupOptions{}), StartupMode::live);

    // Waits with the event loop running, for up to 10 s; the report arrives through that loop, so
    // a plain sleep would not let it in.
    ASSERT_TRUE(pumpUntil([&] { return model.snapshot().has_value(); }, 10000)) << "the report is published";
    EXPECT_EQ(model.title(), toneTitle);
    EXPECT_EQ(model.artist(), toneArtist);
    EXPECT_TRUE(model.isPlaying());

    ASSERT_TRUE(pumpUntil([&] { return !model.lyrics().lines.isEmpty(); }, 10000));
    EXPECT_EQ(statuses.value(0), QStringLiteral("Finding lyrics…"));
    EXPECT_EQ(model.lyrics().provider, QStringLiteral("LRCLIB"));
    EXPECT_EQ(model.lyrics().kind, LyricSyncKind::line);
    EXPECT_EQ(model.lyrics().lines.size(), toneSeconds / 2);
    EXPECT_EQ(model.presentation(), PlaybackPresentation::ready());
    EXPECT_GE(lrclib.requestCount("/api/get"), 1);

    // Works out the line from the position predicted for this moment, so it can advance between
    // reports. The lines are 2 s apart, which leaves the 5 s wait below ample room for the next
    // one.
    const auto activeLine = [&] { return model.lyrics().activeLineIndex(model.interpolatedPosition(clock.now())); };
    const int first = activeLine();
    EXPECT_TRUE(pumpUntil([&] { return activeLine() > first; }, 5000)) << "the active line follows playback";

    model.perform(PlayerServices::Command::togglePlayback);
    // Asks mpv itself first, which proves that the command reached the player; the wait after it
    // is for the model to see the pause and finish its command.
    EXPECT_TRUE(pumpUntil(
        [&] {
            return bool(mpv->playerProperty(QStringLiteral("PlaybackStatus")).toString() == QLatin1String("Paused"));
        },
        5000));
    EXPECT_TRUE(pumpUntil([&] { return !model.isPlaying() && !model.commandInFlight(); }, 5000));
    EXPECT_FALSE(model.playbackError());

    mpv.reset();
    QElapsedTimer gone;
    gone.start();
    ASSERT_TRUE(pumpUntil([&] { return !model.snapshot().has_value(); }, 10000));
    // The timer starts once reset has returned, when the player may already have been gone for a
    // moment, so the measured time can fall a little short of 3 s; 100 ms are allowed for that.
    EXPECT_GE(gone.elapsed(), 2900) << "the vanished report is kept for 3 s";
    EXPECT_EQ(model.status(), QStringLiteral("Open your music player and start a song."));
    EXPECT_EQ(model.presentation(), PlaybackPresentation::noTrack());
    EXPECT_TRUE(model.lyrics().lines.isEmpty());
}

namespace {

// A Qt message handler is a plain function and can carry no state, so the list and the previous
// handler are kept here. Both are null except while a test captures.
QStringList* capturedLines = nullptr;
QtMessageHandler passedOn = nullptr;

// Keeps the engine's lines and hands every message on as usual.
void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Keeps messages whose category starts with "vt." and drops Qt's own; the category goes in
    // front of the text.
    if (capturedLines && QByteArrayView(context.category).startsWith("vt.")) {
        capturedLines->append(QString::fromLatin1(context.category) + QStringLiteral(": ") + message);
    }
    if (passedOn) {
        passedOn(type, context, message);
    }
}

} // namespace

TEST(EngineEndToEndTest, APlayerWithNoLyricsSaysWhichSourcesWereAskedAndWhy)
{
    if (const QString reason = MpvPeer::unavailableReason(); !reason.isEmpty()) {
        GTEST_SKIP() << reason.toStdString();
    }

    FakeHttpServer lrclib;
    // An empty search result and a 404 for the exact lookup: both LRCLIB requests are answered,
    // yet neither finds a record.
    lrclib.setHandler([](const vt::test::RecordedRequest& request) {
        if (request.path == "/api/search") {
            return FakeResponse::json("[]");
        }
        return FakeResponse{.status = 404};
    });

    LiveEngine engine(lrclib);
    LiveServices& live = engine.live;
    test::TempDefaults& temp = engine.temp;

    auto mpv = std::make_unique<MpvPeer>(toneTitle, toneArtist, toneSeconds);
    ASSERT_TRUE(mpv->start());

    QStringList lines;
    // The list is set and the debug categories are switched on before the handler goes in, and all
    // of it before the model exists, so its first messages are kept.
    capturedLines = &lines;
    QLoggingCategory::setFilterRules(QStringLiteral("vt.*.debug=true"));
    passedOn = qInstallMessageHandler(capture);
    // Runs on an early return from a failed assertion as well. It is declared after the list, so
    // the handler is taken out before the list it writes to is destroyed; the model, declared
    // later, goes first and can still log. The handler is put back before passedOn is cleared,
    // since that variable holds it.
    const auto restore = qScopeGuard([] {
        qInstallMessageHandler(passedOn);
        passedOn = nullptr;
        QLoggingCategory::setFilterRules(QString());
        capturedLines = nullptr;
    });

    PlayerModel model(engineServices(live), temp.defaults(), Clock::system());
    ASSERT_EQ(model.start(StartupOptions{}), StartupMode::live);
    // Ready is reached without any lyrics too: it means the search is over, so the empty list
    // below is a result and not a wait.
    ASSERT_TRUE(pumpUntil([&] { return model.presentation() == PlaybackPresentation::ready(); }, 10000));
    EXPECT_EQ(model.title(), toneTitle);
    EXPECT_TRUE(model.lyrics().lines.isEmpty());
    EXPECT_EQ(model.status(), QStringLiteral("No matching lyrics for this version."));
    // Joins two answers: why the private connection was not used, and what LRCLIB then gave.
    EXPECT_EQ(model.spicyStatus(),
              QStringLiteral("Private lyrics connection unavailable on this build; using LRCLIB. · LRCLIB · No match"));

    // True when any captured line contains the text, so the checks depend neither on the order of
    // the messages nor on their category prefix.
    const auto said = [&](const char* text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString& line) { return line.contains(QString::fromUtf8(text)); });
    };
    EXPECT_TRUE(said("the catalog is not asked: no lyrics backend is configured")) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(said("Spicy Lyrics not asked: no Spotify track for the song"));
    EXPECT_TRUE(said("asking LRCLIB"));
    EXPECT_TRUE(said("LRCLIB exact lookup: no record (404)"));
    EXPECT_TRUE(said("LRCLIB search: none of 0 records matches the song"));
    EXPECT_TRUE(said("LRCLIB gave no lines: LRCLIB · No match"));
    // Goes through each captured line, debug messages included, since those are the likeliest to
    // quote the song.
    for (const QString& line : std::as_const(lines)) {
        EXPECT_FALSE(line.contains(toneTitle)) << "no song text in the log: " << line.toStdString();
    }
}
