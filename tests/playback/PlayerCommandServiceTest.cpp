/*
 * Sends commands through PlayerCommandService and checks which peer receives them and what text
 * the user sees on failure. The snapshot passed with a command decides the route: Spotifast
 * reports go to its executable, Kaset reports to osascript or, for seeking, to the Now Playing
 * session, Apple Music reports to Apple Events with a script as fallback, and other system reports
 * to the session. Commands the snapshot rules out are refused before that choice matters. Routes
 * wires these peers together, and the fixture skips its tests when there is no session bus.
 */
#include "playback/PlayerCommandService.h"

#include "core/PlatformWording.h"
#include "platform/MprisNowPlayingSession.h"
#include "playback/AutomationError.h"
#include "playback/SystemMediaBridge.h"

#include "support/EventLoop.h"
#include "support/FakeExecutable.h"
#include "support/FakeMprisPlayer.h"
#include "support/FixedWorkspace.h"
#include "support/ManualClock.h"
#include "support/ScriptedAppleEventTransport.h"
#include "support/ScriptedScriptRunner.h"

#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include <atomic>

using namespace vt;
using Command = SystemMediaTransport::Command;
using vt::test::FakeExecutable;
using vt::test::FakeMprisPlayer;

namespace {

// The duration of 200 is what makes seeks valid here: 12.0 and 30.5 lie inside the song, while
// 250.0 is refused.
MusicSnapshot report(PlaybackSource source, std::optional<QString> bundle = std::nullopt)
{
    MusicSnapshot made;
    made.source = source;
    made.title = QStringLiteral("Fake Song");
    made.artist = QStringLiteral("Fake Artist");
    made.duration = 200;
    made.sourceBundleIdentifier = std::move(bundle);
    return made;
}

// Every route of the service with real peers behind it: a Spotifast and an
// osascript that record their arguments, scripted Apple Events and scripts,
// and the Now Playing session over the session bus.
struct Routes {
    // Members are built in the order they are declared, and later ones use earlier ones: the fakes
    // write the executables whose paths go into the workspace and the Kaset bridge, the clock goes
    // to the transport and session, and the service takes the finished peers. Moving a member
    // above something it uses would hand it an object that does not exist yet.
    vt::test::ManualClock clock;
    FakeExecutable fakes;
    QString spotifastPath = fakes.writeRecording(QStringLiteral("Spotifast"), "");
    QString osascriptPath = fakes.writeRecording(QStringLiteral("osascript"), "");
    // The bridge finds the executable to run through this process list, so a test can redirect or
    // remove Spotifast with setProcesses().
    vt::test::FixedWorkspace workspace{{}, {{10, QStringLiteral("Spotifast"), spotifastPath}}};
    SpotifastBridge spotifast{workspace};
    // Replaces the application lookup with one that reports Kaset on each call, and passes the
    // recording osascript in place of the real one.
    KasetBridge kaset{[] {
                          return std::vector<KasetBridge::Application>{
                              {QStringLiteral("Kaset"), KasetBridge::configuredBundleIdentifier()}};
                      },
                      ChildProcess::system(), osascriptPath};
    vt::test::ScriptedAppleEventTransport transport{&clock};
    // Result of the permission check for Apple Events, read anew at each check, so a test can
    // change it between commands. It is atomic so that the callback may read it from another
    // thread.
    std::atomic<std::int32_t> permission{0};
    // The callback holds a pointer to this object, so a Routes must stay where it was built.
    NativePlayerAutomation native{transport, clock, {}, [this](const QString&, bool) { return permission.load(); }};
    MprisNowPlayingSession session{QDBusConnection::sessionBus(), clock};
    vt::test::ScriptedScriptRunner scripts;
    PlayerCommandService service{spotifast, kaset, native, session, scripts};

    // Waits until the command has finished, so the peers can be inspected right after it returns.
    // A failed command comes out as an exception.
    void send(Command command, const MusicSnapshot& snapshot, std::optional<double> position = std::nullopt)
    {
        vt::test::await(service.send(command, snapshot, position));
    }

    // Turns a user-facing error into its message. A command that was wrongly accepted gives "no
    // failure", which shows up as a plain text mismatch; exceptions of other types are not caught
    // and fail the test themselves.
    std::string failure(Command command, const MusicSnapshot& snapshot, std::optional<double> position = std::nullopt)
    {
        try {
            send(command, snapshot, position);
        } catch (const UserError& error) {
            return error.message().toStdString();
        }
        return "no failure";
    }
};

class PlayerCommandServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running. The legacy script test needs no bus,
        // so it does not use this fixture.
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "no session bus";
        }
    }
};

// Reading properties is allowed, since looking at a player does not change it. Writes have to be
// recognised by the member name "Set", because D-Bus property calls go through the general
// Properties interface and not the player's own.
bool nothingSentTo(const FakeMprisPlayer& player)
{
    for (const auto& call : player.calls()) {
        if (call.interface == QStringLiteral("org.mpris.MediaPlayer2.Player") || call.member == QStringLiteral("Set")) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(LegacyPlayerCommandTest, writesEachCommandAsAScriptInATimeoutBlock)
{
    using Player = NativePlayerAutomation::Player;
    EXPECT_EQ(
        LegacyPlayerCommand::source(Command::togglePlayback, Player::music, std::nullopt),
        QStringLiteral("with timeout of 2 seconds\ntell application \"Music\"\nplaypause\nend tell\nend timeout"));
    EXPECT_EQ(LegacyPlayerCommand::source(Command::advanceShuffle, Player::spotify, std::nullopt),
              QStringLiteral("with timeout of 2 seconds\ntell application \"Spotify\"\nset shuffling to not "
                             "shuffling\nend tell\nend timeout"));
    // The script reads the current mode itself and moves it one step, off to all, all to one, and
    // one to off, so the caller does not have to know the mode.
    EXPECT_EQ(
        LegacyPlayerCommand::source(Command::advanceRepeat, Player::music, std::nullopt),
        QStringLiteral("with timeout of 2 seconds\ntell application \"Music\"\nif song repeat is off then\nset song "
                       "repeat to all\nelse if song repeat is all then\nset song repeat to one\nelse\nset song repeat "
                       "to off\nend if\nend tell\nend timeout"));
    EXPECT_EQ(LegacyPlayerCommand::source(Command::seek, Player::spotify, 42.0),
              QStringLiteral("with timeout of 2 seconds\ntell application \"Spotify\"\nset player position to "
                             "42.0\nend tell\nend timeout"));
    // The line break after the number proves that no further digits follow, as they would if the
    // inexact binary value of 0.1 were written out.
    EXPECT_TRUE(LegacyPlayerCommand::source(Command::seek, Player::music, 0.1).contains(QStringLiteral("to 0.1\n")));
    // A missing, negative or NaN position throws here, unlike the Spotifast arguments, where it
    // becomes "0.0".
    for (const std::optional<double> bad :
         {std::optional<double>(), std::optional<double>(-1), std::optional<double>(std::nan(""))}) {
        EXPECT_THROW(LegacyPlayerCommand::source(Command::seek, Player::music, bad), NetworkError);
    }
}

TEST_F(PlayerCommandServiceTest, refusesImpossibleCommandsBeforeReachingAnyPlayer)
{
    // A real player is on the bus so that a command slipping past the checks would have somewhere
    // to arrive and be noticed.
    FakeMprisPlayer player(QStringLiteral("browser"));
    Routes routes;
    MusicSnapshot noShuffle = report(PlaybackSource::system, QStringLiteral("org.example.browser"));
    noShuffle.supportsShuffle = false;
    EXPECT_EQ(routes.failure(Command::advanceShuffle, noShuffle),
              "Shuffle is unavailable from this player connection.");
    EXPECT_EQ(routes.failure(Command::seek, report(PlaybackSource::system), 250.0),
              "Choose a position within the current song.");
    MusicSnapshot spotifast = report(PlaybackSource::system, QStringLiteral("spotifast.local-ipc"));
    spotifast.supportsRepeat = false;
    EXPECT_EQ(routes.failure(Command::advanceRepeat, spotifast), "Repeat is unavailable from this player connection.");
    EXPECT_TRUE(nothingSentTo(player));
    EXPECT_FALSE(routes.fakes.hasRun(QStringLiteral("Spotifast")));
}

// A failing Spotifast and an absent one give the same message, and neither makes the service try
// the other player on the bus.
TEST_F(PlayerCommandServiceTest, spotifastReportsGoOnlyToSpotifast)
{
    FakeMprisPlayer player(QStringLiteral("other"));
    Routes routes;
    const MusicSnapshot spotifast = report(PlaybackSource::system, QStringLiteral("spotifast.local-ipc"));
    routes.send(Command::seek, spotifast, 12.0);
    EXPECT_EQ(routes.fakes.recordedArguments(QStringLiteral("Spotifast")),
              (QStringList{QStringLiteral("seek-to"), QStringLiteral("12.0")}));
    // Keeps the process entry but points it at a fake that fails.
    routes.workspace.setProcesses(
        {{10, QStringLiteral("Spotifast"), routes.fakes.writeRecording(QStringLiteral("broken"), "", 1)}});
    EXPECT_EQ(routes.failure(Command::next, spotifast),
              "Spotifast did not accept the command. Make sure it is running.");
    routes.workspace.setProcesses({});
    EXPECT_EQ(routes.failure(Command::togglePlayback, spotifast),
              "Spotifast did not accept the command. Make sure it is running.");
    EXPECT_TRUE(nothingSentTo(player));
}

TEST_F(PlayerCommandServiceTest, kasetTakesItsVerbsAndSeeksThroughNowPlaying)
{
    // Carries Kaset's identifier so that the session can match it to the Kaset snapshot when
    // seeking.
    FakeMprisPlayer player(QStringLiteral("kaset"), QStringLiteral("Kaset"), KasetBridge::configuredBundleIdentifier());
    Routes routes;
    const MusicSnapshot kaset = report(PlaybackSource::system, KasetBridge::configuredBundleIdentifier());
    routes.send(Command::togglePlayback, kaset);
    // Takes the second argument, the script text. value() gives an empty string if it is missing,
    // so the comparison fails without an out-of-range access.
    EXPECT_EQ(routes.fakes.recordedArguments(QStringLiteral("osascript")).value(1),
              QStringLiteral("with timeout of 2 seconds\n tell application id \"")
                  + KasetBridge::configuredBundleIdentifier() + QStringLiteral("\" to playpause\nend timeout"));
    // Has to come before the seek below, which does write to this player.
    EXPECT_TRUE(nothingSentTo(player));

    routes.send(Command::seek, kaset, 30.5);
    // MPRIS counts positions in microseconds, so 30.5 seconds becomes 30,500,000.
    EXPECT_EQ(player.property(QStringLiteral("Position")).toLongLong(), 30'500'000);
    player.setProperty(QStringLiteral("CanSeek"), false);
    EXPECT_EQ(routes.failure(Command::seek, kaset, 10.0), PlatformWording::kasetSeekRefused().toStdString());

    // Replaces the fake with a failing one under the same name; the Kaset bridge keeps the path it
    // was given at construction.
    routes.fakes.writeRecording(QStringLiteral("osascript"), "", 1);
    EXPECT_EQ(routes.failure(Command::next, kaset), PlatformWording::kasetCommandRefused().toStdString());
}

TEST_F(PlayerCommandServiceTest, desktopPlayersFallBackToAScriptOnlyWhenEventsTimeOut)
{
    Routes routes;
    routes.transport.addApplication(QStringLiteral("com.apple.Music"));
    // Stands for an Apple Event that timed out, the case in which the service goes on to run the
    // command as a script.
    routes.permission = -1712;
    routes.scripts.setOutcome(vt::test::ScriptedScriptRunner::returning(AppleEventDescriptor::text(QString())));
    routes.send(Command::togglePlayback, report(PlaybackSource::appleMusic));
    EXPECT_EQ(routes.scripts.sources(),
              QStringList{QStringLiteral(
                  "with timeout of 2 seconds\ntell application \"Music\"\nplaypause\nend tell\nend timeout")});

    // An error text from the script reaches the user unchanged. When the script fails without a
    // text, the general message is used.
    routes.scripts.setOutcome(
        vt::test::ScriptedScriptRunner::failing(AppleEventDescriptor::text(QStringLiteral("Music got an error."))));
    EXPECT_EQ(routes.failure(Command::next, report(PlaybackSource::appleMusic)), "Music got an error.");
    routes.scripts.setOutcome(vt::test::ScriptedScriptRunner::failing(std::nullopt));
    EXPECT_EQ(routes.failure(Command::next, report(PlaybackSource::appleMusic)), "Player did not accept the command.");

    // A refused permission is not a timeout: the user gets the permission message, and the
    // unchanged script count proves that no script was tried.
    routes.permission = -1743;
    const int scriptsBefore = int(routes.scripts.sources().size());
    EXPECT_EQ(routes.failure(Command::togglePlayback, report(PlaybackSource::appleMusic)),
              NativePlayerAutomation::permissionMessage(NativePlayerAutomation::Player::music, -1743).toStdString());
    EXPECT_EQ(routes.scripts.sources().size(), scriptsBefore);
}

TEST_F(PlayerCommandServiceTest, systemReportsGoToTheNowPlayingPlayer)
{
    FakeMprisPlayer player(QStringLiteral("browser"));
    Routes routes;
    const MusicSnapshot browser = report(PlaybackSource::system, QStringLiteral("fakeplayer"));
    // The position given with "next" is ignored; the player receives a single Next call.
    routes.send(Command::next, browser, 30.0);
    EXPECT_EQ(player.callCount(QStringLiteral("Next")), 1);
    player.setProperty(QStringLiteral("CanGoPrevious"), false);
    EXPECT_EQ(routes.failure(Command::previous, browser), PlatformWording::mediaSessionCommandRefused().toStdString());
    // A stopped player turns down the toggle, with the same message as a command its capability
    // flags rule out.
    player.setProperty(QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped"));
    EXPECT_EQ(routes.failure(Command::togglePlayback, browser),
              PlatformWording::mediaSessionCommandRefused().toStdString());
}

TEST_F(PlayerCommandServiceTest, drivesMpvThroughNowPlaying)
{
    if (const QString reason = vt::test::MpvPeer::unavailableReason(); !reason.isEmpty()) {
        GTEST_SKIP() << reason.toStdString();
    }
    vt::test::MpvPeer mpv(QStringLiteral("Command Tone"), QStringLiteral("Test Artist"), 20);
    ASSERT_TRUE(mpv.start());
    Routes routes;
    // The osascript path does not exist, so the snapshot cannot come from a script and has to come
    // from the session. The bridge runs on the system clock, while the session keeps the manual
    // one.
    SystemMediaBridge bridge(routes.session, Clock::system(), ChildProcess::system(),
                             QStringLiteral("/nonexistent/osascript"));
    const auto current = vt::test::await(bridge.readSnapshot());
    ASSERT_TRUE(current);
    // The session bus may hold other players, so the title confirms that the commands below are
    // aimed at mpv.
    ASSERT_EQ(current->title, QStringLiteral("Command Tone"));

    // mpv changes state on its own time after accepting a command, so the result is polled for.
    // Pausing first also keeps the position from running on during the seek check.
    routes.send(Command::togglePlayback, *current);
    EXPECT_TRUE(vt::test::pumpUntil(
        [&] { return mpv.playerProperty(QStringLiteral("PlaybackStatus")).toString() == QStringLiteral("Paused"); }));
    routes.send(Command::seek, *current, 5.0);
    EXPECT_TRUE(vt::test::pumpUntil([&] {
        // Converts microseconds to seconds and allows a quarter of a second either way, as mpv
        // need not land exactly on 5.0.
        return std::abs(mpv.playerProperty(QStringLiteral("Position")).toLongLong() / 1e6 - 5.0) < 0.25;
    })) << mpv.playerProperty(QStringLiteral("Position")).toLongLong();
}
