/*
 * Tests a session that reads MPRIS players from the session bus, chooses one as the now-playing
 * item, sends it commands and fetches its artwork. The fake players register on the real bus, so
 * reads, calls and signals travel over D-Bus, while the session's time comes from a clock the test
 * moves by hand. nowPlayingItem() and sendCommand() give their answer directly. The list of
 * players and the state of following them are waited for by pumping the event loop. Several tests
 * leave out that pumping on purpose, to show that a read is right even before signals have been
 * handled.
 */
#include "platform/MprisNowPlayingSession.h"

#include "support/EventLoop.h"
#include "support/FakeHttpServer.h"
#include "support/FakeHttpsServer.h"
#include "support/FakeMprisPlayer.h"
#include "support/ManualClock.h"
#include "support/TestCertificates.h"

#include <QDBusObjectPath>
#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::FakeMprisPlayer;

namespace {

// Goes into the track path of the fake player and into the expected identifier, so the test also
// shows that the case of its letters is kept.
const QString spotifyID = QStringLiteral("0123456789abcdefABCDEF");

// Builds the metadata of an ordinary track. MPRIS gives lengths in microseconds, so 180'000'000 is
// read back as a duration of 180 seconds. The track ID is wrapped as an object path because a
// plain string would travel over D-Bus as another type.
QVariantMap metadata(const QString& title, const QString& trackPath = QStringLiteral("/track/1"))
{
    return {
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackPath))},
        {QStringLiteral("xesam:title"), title},
        {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Artist")}},
        {QStringLiteral("mpris:length"), qlonglong(180'000'000)},
    };
}

class MprisNowPlayingSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so the tests can use the bus without
        // checking the connection again.
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "no session bus";
        }
    }

    // Waits until the session sees exactly these players.
    static bool sees(MprisNowPlayingSession& session, const QStringList& names)
    {
        // The whole list is compared, order included, so one player too many makes the wait fail
        // just as a missing one does.
        return vt::test::pumpUntil([&] { return session.playerNames() == names; }, 5000);
    }

    // Gives the session its timestamps and its artwork timeout. It stands still unless a test
    // advances it, and each test gets a new one with its fixture.
    vt::test::ManualClock clock;
};

} // namespace

TEST_F(MprisNowPlayingSessionTest, readsTheItemOfASpotifyPlayer)
{
    QTemporaryDir dir;
    QFile cover(dir.filePath(QStringLiteral("cover.png")));
    ASSERT_TRUE(cover.open(QIODevice::WriteOnly));
    cover.write("PNGBYTES");
    // Closing writes the buffered bytes out; the session opens the file by its URL and could
    // otherwise find it empty.
    cover.close();

    FakeMprisPlayer player(QStringLiteral("spotify"), QStringLiteral("Spotify"), QStringLiteral("spotify"));
    ASSERT_TRUE(player.isRegistered());
    player.setMetadata({
        {QStringLiteral("mpris:trackid"),
         QVariant::fromValue(QDBusObjectPath(QStringLiteral("/com/spotify/track/") + spotifyID))},
        {QStringLiteral("xesam:title"), QStringLiteral("Song")},
        {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("One"), QStringLiteral("Two")}},
        {QStringLiteral("xesam:album"), QStringLiteral("Album")},
        {QStringLiteral("xesam:composer"), QStringList{QStringLiteral("Writer")}},
        {QStringLiteral("mpris:length"), qlonglong(215'500'000)},
        {QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(cover.fileName()).toString()},
    });
    // Positions are in microseconds on the bus and in seconds in the item: 42'250'000 becomes
    // 42.25, as the length 215'500'000 becomes 215.5.
    player.setProperty(QStringLiteral("Position"), qlonglong(42'250'000));
    player.setProperty(QStringLiteral("Rate"), 1.0);
    player.setProperty(QStringLiteral("Shuffle"), true);
    player.setProperty(QStringLiteral("LoopStatus"), QStringLiteral("Track"));

    // The player is complete before the session exists, and the event loop does not turn before
    // the read. The session must therefore find players that are already on the bus without
    // waiting for a signal.
    MprisNowPlayingSession session(QDBusConnection::sessionBus(), clock);
    const auto item = session.nowPlayingItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->player.displayName, QStringLiteral("Spotify"));
    EXPECT_EQ(item->player.bundleIdentifier, QStringLiteral("com.spotify.client"));
    const NowPlayingInfo& info = item->info;
    EXPECT_EQ(info.title, QStringLiteral("Song"));
    // A list of several artists is joined into one string with a comma and a space.
    EXPECT_EQ(info.artist, QStringLiteral("One, Two"));
    EXPECT_EQ(info.album, QStringLiteral("Album"));
    EXPECT_EQ(info.composer, QStringLiteral("Writer"));
    // The last part of the path /com/spotify/track/ is put behind spotify:track: to form the
    // identifier.
    EXPECT_EQ(info.contentItemIdentifier, QStringLiteral("spotify:track:") + spotifyID);
    // The fallback of -1 makes an absent value fail the comparison with a readable number instead
    // of dereferencing an empty optional.
    EXPECT_DOUBLE_EQ(info.duration.value_or(-1), 215.5);
    EXPECT_DOUBLE_EQ(info.elapsedTime.value_or(-1), 42.25);
    EXPECT_DOUBLE_EQ(info.playbackRate.value_or(-1), 1.0);
    // The timestamp is the session clock's time of the read. An exact comparison works because the
    // manual clock has not moved since.
    EXPECT_DOUBLE_EQ(info.timestamp.value_or(-1), clock.now());
    EXPECT_EQ(info.shuffleMode, 1);
    EXPECT_EQ(info.repeatMode, 1);
    EXPECT_EQ(info.artworkData, QByteArray("PNGBYTES"));
    // Local artwork is already in the item as bytes, so no address is left over for a later fetch.
    EXPECT_FALSE(info.artworkAddress);
}

TEST_F(MprisNowPlayingSessionTest, pausedPlayersHaveRateZeroAndMissingModesStayAbsent)
{
    FakeMprisPlayer player(QStringLiteral("plain"));
    player.setProperty(QStringLiteral("PlaybackStatus"), QStringLiteral("Paused"));
    // The NoTrack path is MPRIS's way of saying that there is no current track, so it must not
    // turn into a content identifier.
    player.setMetadata(
        {{QStringLiteral("xesam:title"), QStringLiteral("Only a title")},
         {QStringLiteral("mpris:trackid"),
          QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")))}});
    // Without this property the elapsed time must be absent, which is not the same as a position
    // of 0.
    player.removeProperty(QStringLiteral("Position"));
    MprisNowPlayingSession session(QDBusConnection::sessionBus(), clock);
    const auto item = session.nowPlayingItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->player.displayName, QStringLiteral("Fake Player"));
    EXPECT_EQ(item->player.bundleIdentifier, QStringLiteral("fakeplayer"));
    // Paused gives a rate of 0, and the fallback of -1 keeps a missing rate from passing as that.
    EXPECT_DOUBLE_EQ(item->info.playbackRate.value_or(-1), 0);
    EXPECT_FALSE(item->info.artist);
    EXPECT_FALSE(item->info.album);
    EXPECT_FALSE(item->info.duration);
    EXPECT_FALSE(item->info.elapsedTime);
    EXPECT_FALSE(item->info.contentItemIdentifier);
    // The fake player was given neither Shuffle nor LoopStatus. Absent modes must be
    // distinguishable from modes that are switched off.
    EXPECT_FALSE(item->info.shuffleMode);
    EXPECT_FALSE(item->info.repeatMode);
    EXPECT_FALSE(item->info.artworkData);
}

TEST_F(MprisNowPlayingSessionTest, choosesThePlayerByOneFixedRule)
{
    FakeMprisPlayer a(QStringLiteral("alpha"), QStringLiteral("Alpha"));
    FakeMprisPlayer b(QStringLiteral("beta"), QStringLiteral("Beta"));
    a.setMetadata(metadata(QStringLiteral("A song")));
    b.setMetadata(metadata(QStringLiteral("B song")));
    MprisNowPlayingSession session(QDBusConnection::sessionBus(), clock);

    // Each row sets the status of both players and then makes a single read, so the session meets
    // both changes together.
    struct Step {
        const char* what;
        const char* aStatus;
        const char* bStatus;
        const char* expected; // display name, or null for no item
    };
    // No turn of the event loop lets the bus's signals through here: a start
    // shows from one read to the next.
    const QList<Step> steps{
        {"both paused: the first in order", "Paused", "Paused", "Alpha"},
        {"only beta plays", "Paused", "Playing", "Beta"},
        {"alpha starts after beta: alpha", "Playing", "Playing", "Alpha"},
        {"alpha paused while beta plays: alpha stays", "Paused", "Playing", "Alpha"},
        {"alpha stops: beta plays", "Stopped", "Playing", "Beta"},
        {"both paused: the previous paused one", "Paused", "Paused", "Beta"},
        {"stopped players give nothing", "Stopped", "Stopped", nullptr},
    };
    // The rows share one session and depend on their order, because the player chosen last has a
    // say in the next choice. Alpha goes from paused to playing in the third row and takes over
    // from Beta. In the fourth it pauses while Beta merely goes on playing, so it stays. Once
    // Alpha has stopped, Beta is the one followed, which is why Beta wins the sixth row although
    // Alpha comes first in order.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        a.setProperty(QStringLiteral("PlaybackStatus"), QString::fromLatin1(step.aStatus));
        b.setProperty(QStringLiteral("PlaybackStatus"), QString::fromLatin1(step.bStatus));
        const auto item = session.nowPlayingItem();
        if (step.expected) {
            ASSERT_TRUE(item);
            EXPECT_EQ(item->player.displayName, QString::fromLatin1(step.expected));
        } else {
            EXPECT_FALSE(item);
        }
    }

    // A player without a title is never chosen, playing or not.
    a.setProperty(QStringLiteral("PlaybackStatus"), QStringLiteral("Playing"));
    // A title of nothing but spaces counts as no title, so the paused Beta is chosen over the
    // playing Alpha.
    a.setMetadata(metadata(QStringLiteral("   ")));
    b.setProperty(QStringLiteral("PlaybackStatus"), QStringLiteral("Paused"));
    auto item = session.nowPlayingItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->player.displayName, QStringLiteral("Beta"));
    // Now neither player has a usable title, and there is no item at all.
    b.setMetadata(metadata(QString()));
    EXPECT_FALSE(session.nowPlayingItem());
}

TEST_F(MprisNowPlayingSessionTest, theFollowedPlayerStaysUntilAnotherStartsPlayingAfterIt)
{
    // Held by pointer so that a step can destroy it, which is how a player quits here.
    auto alpha = std::make_unique<FakeMprisPlayer>(QStringLiteral("alpha"), QStringLiteral("Alpha"));
    FakeMprisPlayer beta(QStringLiteral("beta"), QStringLiteral("Beta"));
    alpha->setMetadata(metadata(QStringLiteral("A song")));
    beta.setMetadata(metadata(QStringLiteral("B song")));
    MprisNowPlayingSession session(QDBusConnection::sessionBus(), clock);
    // The steps are about choices made while the session follows its players, so they must not
    // begin before that is in place. The previous test covers reads without this wait.
    ASSERT_TRUE(vt::test::pumpUntil([&] { return session.followsPlayers(); }, 5000));
    // Lives outside the steps because one step creates the player and later ones still use it.
    std::unique_ptr<FakeMprisPlayer> gamma;

    const QString status = QStringLiteral("PlaybackStatus");
    // The command names no player: it goes to the one the session has chosen at that moment, so
    // its effect depends on the steps before it.
    auto toggle = [&] { EXPECT_TRUE(session.sendCommand(NowPlayingCommand::togglePlayPause, std::nullopt)); };
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* expected; // display name
        bool playing;
    };
    const QList<Step> steps{
        // Both were playing before the session started, so neither was seen
        // to start: the first by name, as with no followed player before.
        {"both played before Versetide started: the first by name", [] {}, "Alpha", true},
        {"paused from Versetide: it stays", toggle, "Alpha", false},
        {"beta says again that it plays: no start", [&] { beta.setProperty(status, QStringLiteral("Playing")); },
         "Alpha", false},
        {"resumed from Versetide", toggle, "Alpha", true},
        {"paused again, and beta starts after it",
         [&] {
             // Alpha is paused first, so that Beta's start comes after it. Beta has been playing
             // all along and must go through Paused, because setting Playing again would not be a
             // start, as an earlier step shows.
             toggle();
             beta.setProperty(status, QStringLiteral("Paused"));
             beta.setProperty(status, QStringLiteral("Playing"));
         },
         "Beta", true},
        {"beta paused from Versetide: it stays", toggle, "Beta", false},
        {"alpha starts while beta is paused", [&] { alpha->setProperty(status, QStringLiteral("Playing")); }, "Alpha",
         true},
        {"alpha quits: the paused beta", [&] { alpha.reset(); }, "Beta", false},
        {"a player that comes playing takes over",
         [&] {
             // A new fake player reports Playing from the outset, so its arrival counts as a
             // start.
             gamma = std::make_unique<FakeMprisPlayer>(QStringLiteral("gamma"), QStringLiteral("Gamma"));
             gamma->setMetadata(metadata(QStringLiteral("C song")));
         },
         "Gamma", true},
        {"beta starts while gamma plays", [&] { beta.setProperty(status, QStringLiteral("Playing")); }, "Beta", true},
        {"beta loses its title: gamma", [&] { beta.setMetadata(metadata(QString())); }, "Gamma", true},
        {"beta has a title again, playing all along: gamma stays",
         [&] { beta.setMetadata(metadata(QStringLiteral("B song"))); }, "Gamma", true},
        {"gamma stops: beta", [&] { gamma->setProperty(status, QStringLiteral("Stopped")); }, "Beta", true},
    };
    // The steps build on one another and cannot be reordered. What counts is a change to Playing,
    // not the state itself. Beta was left paused by a toggle, so setting it to Playing while Gamma
    // plays is a start and Beta takes over. When Beta loses its title and gets it back, its status
    // never changes, so Gamma keeps its place until it stops.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Twice: a choice holds from one read to the next.
        for (int read = 0; read < 2; ++read) {
            const auto item = session.nowPlayingItem();
            ASSERT_TRUE(item);
            EXPECT_EQ(item->player.displayName, QString::fromLatin1(step.expected));
            EXPECT_DOUBLE_EQ(item->info.playbackRate.value_or(-1), step.playing ? 1 : 0);
        }
    }
}

TEST_F(MprisNowPlayingSessionTest, followsPlayersThatComeAndGo)
{
    MprisNowPlayingSession session(QDBusConnection::sessionBus(), clock);
    EXPECT_FALSE(session.nowPlayingItem());
    auto first = std::make_unique<FakeMprisPlayer>(QStringLiteral("first"), QStringLiteral("First"));
    // The session lists full bus names, so the short name given to the fake player appears behind
    // the MPRIS prefix.
    ASSERT_TRUE(sees(session, {QStringLiteral("org.mpris.MediaPlayer2.first")}));
    {
        // The inner block ends this player's life: its destructor takes it off the bus, and the
        // wait after the block checks that the session notices.
        FakeMprisPlayer second(QStringLiteral("second"), QStringLiteral("Second"));
        ASSERT_TRUE(
            sees(session,
                 {QStringLiteral("org.mpris.MediaPlayer2.first"), QStringLiteral("org.mpris.MediaPlayer2.second")}));
        const auto players = session.players();
        // The count is asserted first because the next line indexes the second element. players()
        // keeps the order of playerNames().
        ASSERT_EQ(players.size(), 2u);
        EXPECT_EQ(players[1].displayName, QStringLiteral("Second"));
    }
    ASSERT_TRUE(sees(session, {QStringLiteral("org.mpris.MediaPlayer2.first")}));
    first.reset();
    ASSERT_TRUE(sees(session, {}));
    EXPECT_FALSE(session.nowPlayingItem());
}

TEST_F(MprisNowPlayingSessionTest, sendsCommandsThePlayerAllows)
{
    FakeMprisPlayer player(QStringLiteral("controls"));
    // Both modes must exist on the player before they can be advanced; the next test shows the
    // commands refused when the properties are missing.
    player.setProperty(QStringLiteral("Shuffle"), false);
    player.setProperty(QStringLiteral("LoopStatus"), QStringLiteral("None"));
    MprisNowPlayingSession session(QDBusConnection::sessionBus(), clock);

    EXPECT_TRUE(session.sendCommand(NowPlayingCommand::togglePlayPause, std::nullopt));
    EXPECT_EQ(player.property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
    // A value passed along with a toggle makes no difference; the player simply resumes.
    EXPECT_TRUE(session.sendCommand(NowPlayingCommand::togglePlayPause, 30.0));
    EXPECT_EQ(player.property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    EXPECT_TRUE(session.sendCommand(NowPlayingCommand::nextTrack, std::nullopt));
    EXPECT_TRUE(session.sendCommand(NowPlayingCommand::previousTrack, std::nullopt));
    EXPECT_EQ(player.callCount(QStringLiteral("Next")), 1);
    EXPECT_EQ(player.callCount(QStringLiteral("Previous")), 1);

    EXPECT_TRUE(session.sendCommand(NowPlayingCommand::advanceShuffleMode, std::nullopt));
    EXPECT_EQ(player.property(QStringLiteral("Shuffle")), QVariant(true));
    // Starting from None, three commands go once around the cycle and end at None again.
    for (const char* expected : {"Playlist", "Track", "None"}) {
        EXPECT_TRUE(session.sendCommand(NowPlayingCommand::advanceRepeatMode, std::nullopt));
        EXPECT_EQ(player.property(QStringLiteral("LoopStatus")).toString(), QString::fromLatin1(expected));
    }

    // The command takes seconds and the player microseconds: 5.25 becomes 5'250'000.
    EXPECT_TRUE(session.sendCommand(NowPlayingCommand::changePlaybackPosition, 5.25));
    const auto calls = player.calls();
    const auto seek = std::find_if(calls.begin(), calls.end(),
                                   [](const auto& c) { return c.member == QStringLiteral("SetPosition"); });
    // Must be an assertion that ends the test, since the lines after it dereference the iterator.
    ASSERT_NE(seek, calls.end());
    // SetPosition carries the track ID together with the position, so that a player can tell a
    // seek meant for an earlier track.
    EXPECT_EQ(seek->arguments.value(0).value<QDBusObjectPath>().path(), QStringLiteral("/track/1"));
    EXPECT_EQ(seek->arguments.value(1).toLongLong(), 5'250'000);
    // A seek to before the start is accepted and leaves the player at 0 rather than being refused.
    EXPECT_TRUE(session.sendCommand(NowPlayingCommand::changePlaybackPosition, -3.0));
    EXPECT_EQ(player.property(QStringLiteral("Position")).toLongLong(), 0);
}

TEST_F(MprisNowPlayingSessionTest, refusesWhatThePlayerSaysItCannotDo)
{
    FakeMprisPlayer player(QStringLiteral("limited"));
    MprisNowPlayingSession session(QDBusConnection::sessionBus(), clock);
    // Each row takes one ability away from the player, or names a property it never had, and then
    // tries a command that needs it.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        NowPlayingCommand command;
    };
    const QList<Case> cases{
        {"no pause", [&] { player.setProperty(QStringLiteral("CanPause"), false); },
         NowPlayingCommand::togglePlayPause},
        {"no next", [&] { player.setProperty(QStringLiteral("CanGoNext"), false); }, NowPlayingCommand::nextTrack},
        {"no previous", [&] { player.setProperty(QStringLiteral("CanGoPrevious"), false); },
         NowPlayingCommand::previousTrack},
        {"no shuffle property", [] {}, NowPlayingCommand::advanceShuffleMode},
        {"no loop property", [] {}, NowPlayingCommand::advanceRepeatMode},
        {"no seeking", [&] { player.setProperty(QStringLiteral("CanSeek"), false); },
         NowPlayingCommand::changePlaybackPosition},
        {"no track to seek in",
         [&] {
             player.setMetadata(
                 metadata(QStringLiteral("Song"), QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")));
         },
         NowPlayingCommand::changePlaybackPosition},
        {"no control at all", [&] { player.setProperty(QStringLiteral("CanControl"), false); },
         NowPlayingCommand::nextTrack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // The same value is passed for every command. Only the seek needs one, and with it present
        // the refusal cannot come from a missing position.
        EXPECT_FALSE(session.sendCommand(c.command, 1.0));
    }
    const auto calls = player.calls();
    // A refused command must not reach the player at all: no call on the Player interface and no
    // property Set. Reads of properties belong to the D-Bus Properties interface, so they do not
    // count here.
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const auto& c) {
        return c.interface == QStringLiteral("org.mpris.MediaPlayer2.Player") || c.member == QStringLiteral("Set");
    }));

    FakeMprisPlayer failing(QStringLiteral("zfailing"));
    failing.setFailing(true);
    // Stopping the first player leaves the failing one as the only candidate for the next command.
    player.setProperty(QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped"));
    ASSERT_TRUE(
        sees(session,
             {QStringLiteral("org.mpris.MediaPlayer2.limited"), QStringLiteral("org.mpris.MediaPlayer2.zfailing")}));
    EXPECT_FALSE(session.sendCommand(NowPlayingCommand::nextTrack, std::nullopt));
    // Unlike the refusals above, this command was sent. The count of 1 shows that the false result
    // came from the player's error and that the call was not repeated.
    EXPECT_EQ(failing.callCount(QStringLiteral("Next")), 1);
}

TEST_F(MprisNowPlayingSessionTest, theArtworkRequestGivesLocalArtAndNeverFetchesPlainHttp)
{
    vt::test::FakeHttpServer server;
    // The route would answer with an image, so an empty result cannot be blamed on the server. The
    // request count then confirms that it was never asked.
    server.route("/cover.png", vt::test::FakeResponse{200, {}, "PNG"});
    FakeMprisPlayer player(QStringLiteral("art"));
    QVariantMap art = metadata(QStringLiteral("Song"));
    art.insert(QStringLiteral("mpris:artUrl"), server.url(QStringLiteral("/cover.png")).toString());
    player.setMetadata(art);
    MprisNowPlayingSession session(QDBusConnection::sessionBus(), clock);
    EXPECT_FALSE(vt::test::await(session.requestArtwork()));
    EXPECT_EQ(server.requests().size(), 0);

    // The same request does give artwork when the address holds the data itself, so the refusal
    // above was down to the address.
    art.insert(QStringLiteral("mpris:artUrl"), QStringLiteral("data:image/png;base64,UE5HQllURVM="));
    player.setMetadata(art);
    EXPECT_EQ(vt::test::await(session.requestArtwork()), QByteArray("PNGBYTES"));
}

TEST_F(MprisNowPlayingSessionTest, theArtworkRequestFetchesHttpsArtOnceWithinItsLimits)
{
    // The test certificates are added to the existing defaults and apply to the whole process.
    // This must come before the first HTTPS request, which would otherwise reject the fake
    // server's certificate.
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificates(vt::test::TestCertificates::trusted());
    QSslConfiguration::setDefaultConfiguration(trusting);

    vt::test::FakeHttpsServer server;
    server.http().route("/cover.png", vt::test::FakeResponse{200, {}, "HTTPSART"});
    vt::test::FakeResponse huge;
    // One byte over the limit is the smallest body that has to be refused.
    huge.body = QByteArray(MprisNowPlayingSession::artworkByteLimit + 1, 'x');
    server.http().route("/huge.png", huge);
    vt::test::FakeResponse hang;
    // This response never completes, so nothing but the timeout can end the request.
    hang.hang = true;
    server.http().route("/hang.png", hang);
    server.http().route("/missing.png", vt::test::FakeResponse{404, {}, "nope"});

    FakeMprisPlayer player(QStringLiteral("remote"));
    MprisNowPlayingSession session(QDBusConnection::sessionBus(), clock);
    // Changes just the artwork address; player, title and track stay the same, so the session has
    // to notice a change of address alone.
    auto pointAt = [&](const char* path) {
        QVariantMap art = metadata(QStringLiteral("Song"));
        art.insert(QStringLiteral("mpris:artUrl"), server.url(QString::fromLatin1(path)).toString());
        player.setMetadata(art);
    };

    pointAt("/cover.png");
    const auto item = session.nowPlayingItem();
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->info.artworkData); // the read itself never goes to the network
    // The route is in place, so a count of 0 means that the read made no attempt.
    EXPECT_EQ(server.http().requestCount("/cover.png"), 0);
    EXPECT_EQ(vt::test::await(session.requestArtwork()), QByteArray("HTTPSART"));
    EXPECT_EQ(server.http().requestCount("/cover.png"), 1);

    pointAt("/huge.png");
    EXPECT_FALSE(vt::test::await(session.requestArtwork()));
    pointAt("/missing.png");
    // The 404 response has a body too, and that body must not be taken for artwork.
    EXPECT_FALSE(vt::test::await(session.requestArtwork()));

    pointAt("/hang.png");
    // The outer optional tells whether the request has finished, the inner one whether it gave
    // artwork. With a single optional, a timeout would look the same as a request still under way.
    std::optional<std::optional<QByteArray>> result;
    auto pending = session.requestArtwork();
    // The lambda needs a name that outlives the coroutine. Its captures live in the lambda object,
    // not in the coroutine frame, so calling a temporary would leave them dangling after the first
    // suspension.
    auto runner = [&]() -> QCoro::Task<void> { result = co_await std::move(pending); };
    auto running = runner();
    // The clock may move only once the request has reached the server; advanced earlier, the time
    // could pass before the timeout had begun.
    ASSERT_TRUE(vt::test::pumpUntil([&] { return server.http().requestCount("/hang.png") == 1; }));
    // Advancing by exactly the limit is enough to end the fetch, and the test does not have to sit
    // through the real time.
    clock.advance(MprisNowPlayingSession::artworkFetchSeconds);
    ASSERT_TRUE(vt::test::pumpUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
}

namespace {

// Counts how often the session has read all of the player's playback properties. The first
// argument of GetAll is the interface asked for, so reads of other interfaces are left out.
int playerGetAlls(const FakeMprisPlayer& player)
{
    // Kept in a local so that begin and end belong to the same list.
    const auto calls = player.calls();
    return int(std::count_if(calls.begin(), calls.end(), [](const FakeMprisPlayer::Call& call) {
        return call.member == QStringLiteral("GetAll")
            && call.arguments.value(0).toString() == QStringLiteral("org.mpris.MediaPlayer2.Player");
    }));
}

} // namespace

TEST_F(MprisNowPlayingSessionTest, aFollowedPlayerIsAskedOnlyItsPositionUntilItSignalsAChange)
{
    FakeMprisPlayer player(QStringLiteral("followed"), QStringLiteral("Followed"));
    MprisNowPlayingSession session(QDBusConnection::sessionBus(), clock);
    ASSERT_TRUE(vt::test::pumpUntil([&] { return session.followsPlayers(); }, 5000));
    // The first read fills what the session keeps about the player. The two counts below are taken
    // after it, so they serve as a baseline for what later reads cost.
    ASSERT_TRUE(session.nowPlayingItem());
    const int reads = playerGetAlls(player);
    const int positions = player.callCount(QStringLiteral("Get"));

    // Steady passes: the position, fresh each time, and nothing else.
    for (const qlonglong microseconds : {20'000'000LL, 20'500'000LL, 21'000'000LL}) {
        // MPRIS players do not signal ordinary progress of the position, so the session has to ask
        // for it on each read.
        player.setProperty(QStringLiteral("Position"), microseconds);
        const auto item = session.nowPlayingItem();
        ASSERT_TRUE(item);
        EXPECT_DOUBLE_EQ(item->info.elapsedTime.value_or(-1), double(microseconds) / 1e6);
        EXPECT_EQ(item->info.title, QStringLiteral("Fake Song"));
    }
    EXPECT_EQ(playerGetAlls(player), reads);
    // Three passes cost three single-property reads, one for each position.
    EXPECT_EQ(player.callCount(QStringLiteral("Get")), positions + 3);

    // Each change is seen by the very next read, with no turn of the event
    // loop in between, and costs one read of the properties.
    struct Change {
        const char* what;
        std::function<void()> make;
        // Returns nothing because ASSERT_TRUE needs a void function. A failed assertion leaves
        // just this check, and the loop goes on with the next change.
        std::function<void(const std::optional<NowPlayingItem>&)> check;
    };
    const QList<Change> changes{
        {"a new song", [&] { player.setMetadata(metadata(QStringLiteral("Second song"))); },
         [](const auto& item) {
             ASSERT_TRUE(item);
             EXPECT_EQ(item->info.title, QStringLiteral("Second song"));
             EXPECT_DOUBLE_EQ(item->info.duration.value_or(-1), 180);
         }},
        {"paused", [&] { player.setProperty(QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")); },
         [](const auto& item) {
             ASSERT_TRUE(item);
             EXPECT_DOUBLE_EQ(item->info.playbackRate.value_or(-1), 0);
         }},
        {"shuffle through the player's own Set",
         [&] { EXPECT_TRUE(session.sendCommand(NowPlayingCommand::advanceShuffleMode, std::nullopt)); },
         [](const auto& item) {
             ASSERT_TRUE(item);
             EXPECT_EQ(item->info.shuffleMode, 1);
         }},
        {"stopped", [&] { player.setProperty(QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped")); },
         [](const auto& item) { EXPECT_FALSE(item); }},
    };
    // The shuffle change below needs a property that exists and is off, so that advancing it gives
    // 1. The read on the next line takes this change in before any counting starts.
    player.setProperty(QStringLiteral("Shuffle"), false);
    ASSERT_TRUE(session.nowPlayingItem());
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        // Counted after the change has been made, because one of the changes is a command, and
        // whatever the session reads while sending it is not what is measured here.
        const int before = playerGetAlls(player);
        change.check(session.nowPlayingItem());
        EXPECT_EQ(playerGetAlls(player), before + 1);
        // Nothing has changed since the last read, so this one must manage with what is kept. That
        // holds for the stopped player too, although it gives no item.
        session.nowPlayingItem();
        EXPECT_EQ(playerGetAlls(player), before + 1) << "read once per change";
    }
}

TEST_F(MprisNowPlayingSessionTest, aFollowedPlayerThatComesGoesOrReturnsIsNeverReadFromWhatWasKept)
{
    MprisNowPlayingSession session(QDBusConnection::sessionBus(), clock);
    ASSERT_TRUE(vt::test::pumpUntil([&] { return session.followsPlayers(); }, 5000));
    EXPECT_FALSE(session.nowPlayingItem());

    auto player = std::make_unique<FakeMprisPlayer>(QStringLiteral("returning"), QStringLiteral("First run"));
    player->setMetadata(metadata(QStringLiteral("Old song")));
    ASSERT_TRUE(sees(session, {QStringLiteral("org.mpris.MediaPlayer2.returning")}));
    auto item = session.nowPlayingItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->info.title, QStringLiteral("Old song"));

    // Gone: the next read, straight away, finds nothing.
    player.reset();
    EXPECT_FALSE(session.nowPlayingItem());
    // Lets the session take in the departure, so that the next wait sees the return and not the
    // old entry.
    ASSERT_TRUE(sees(session, {}));

    // The same name on a new connection is read afresh, even before its
    // arrival has been taken in.
    player = std::make_unique<FakeMprisPlayer>(QStringLiteral("returning"), QStringLiteral("Second run"));
    player->setMetadata(metadata(QStringLiteral("New song")));
    ASSERT_TRUE(sees(session, {QStringLiteral("org.mpris.MediaPlayer2.returning")}));
    item = session.nowPlayingItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->info.title, QStringLiteral("New song"));
    EXPECT_EQ(item->player.displayName, QStringLiteral("Second run"));
    // The old player must be gone before the new one is built. Assigning directly would construct
    // the new one while the old one still held the same bus name.
    player.reset();
    player = std::make_unique<FakeMprisPlayer>(QStringLiteral("returning"), QStringLiteral("Third run"));
    player->setMetadata(metadata(QStringLiteral("Newest song")));
    // There was no wait since the swap, so the session has handled neither the departure nor the
    // arrival. The properties kept from the second run must still not be used for the new
    // connection.
    item = session.nowPlayingItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->info.title, QStringLiteral("Newest song"));
}
