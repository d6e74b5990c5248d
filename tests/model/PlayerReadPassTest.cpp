// A read pass for a chosen player through the platform's own direct
// connection: what the person reads when the chosen player gives no song.

#include "model/PlayerReadPass.h"

#include "core/PlatformWording.h"
#include "platform/AppleEventTransport.h"
#include "platform/ScriptRunner.h"
#include "playback/DirectPlayerSnapshot.h"
#include "playback/NativePlayerAutomation.h"

#include "support/EventLoop.h"
#include "support/FixedWorkspace.h"
#include "support/ManualClock.h"

#include <QObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vt {
namespace {

using Player = NativePlayerAutomation::Player;

// Every case gets this playing song from the media session, so an outcome without a report cannot
// come from a silent session. Its source "mpv" matches neither chosen provider, and the pass must
// refuse it rather than show another player's song.
QCoro::Task<std::optional<MusicSnapshot>> mpvPlaying()
{
    MusicSnapshot report;
    report.source = PlaybackSource::system;
    report.sourceBundleIdentifier = QStringLiteral("mpv");
    report.title = QStringLiteral("Tone");
    report.isPlaying = true;
    co_return report;
}

TEST(PlayerReadPassTest, AChosenPlayerWithoutASongIsExplainedInTheDesktopsWords)
{
    // The expected sentences below hold only for desktop wording, so a build with macWording set
    // skips before comparing them.
    if constexpr (PlatformWording::macWording) {
        GTEST_SKIP() << "a Mac build reports the system's own status";
    }
    // A status number or an OSStatus means nothing on the desktop.
    const QRegularExpression macCodes(QStringLiteral("OSStatus|\\(-\\d+\\)|-60[09]"));
    struct Case {
        const char* name;
        MusicProviderChoice provider;
        QSet<QString> running;
        QString error;
    };
    // In the first two cases the chosen player runs, so the error has to explain that the media
    // session belongs to another player. In the third the running set is empty, and the error
    // stops at "not running" without mentioning the session.
    const Case cases[] = {
        {"Spotify runs while mpv is the media session's player",
         MusicProviderChoice::spotify,
         {QStringLiteral("com.spotify.client")},
         QStringLiteral(
             "Player access unavailable: Open Spotify and play a song, then try again. Versetide reads Spotify through "
             "the desktop media session (MPRIS), where Spotify is not the current player.")},
        {"Music is somehow running",
         MusicProviderChoice::appleMusic,
         {QStringLiteral("com.apple.Music")},
         QStringLiteral(
             "Player access unavailable: Open Music and play a song, then try again. Versetide reads Music through the "
             "desktop media session (MPRIS), where Music is not the current player.")},
        {"Spotify is not running",
         MusicProviderChoice::spotify,
         {},
         QStringLiteral("Player access unavailable: Spotify is not running.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ManualClock clock;
        // The case's own set decides which players count as running, whatever runs on the test
        // machine.
        test::FixedWorkspace workspace(c.running);
        // The platform's own transport and script runner.
        NativePlayerAutomation automation(AppleEventTransport::system(), clock);
        DirectPlayerSnapshot direct(workspace, automation, ScriptRunner::system());
        PlayerServices services;
        // The lambda holds a reference to direct, so direct must outlive the read; awaiting it
        // inside the loop body ensures that.
        services.readDirect = [&direct](Player player) { return direct.read(player); };
        services.readNowPlaying = &mpvPlaying;
        QObject owner;

        // The pass gets only a QPointer to owner, which turns null if owner is destroyed, so owner
        // has to live until the await returns.
        const PlayerReadPass::Outcome outcome = test::await(
            PlayerReadPass::read(services, {.enabled = true, .provider = c.provider}, QPointer<const QObject>(&owner)));
        EXPECT_FALSE(outcome.report);
        // This must be an ASSERT, because the next lines dereference the optional.
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(*outcome.error, c.error);
        // The pattern catches the word OSStatus, a bracketed negative number such as "(-50)", and
        // a bare -600 or -609.
        EXPECT_FALSE(macCodes.match(*outcome.error).hasMatch());
    }
}

} // namespace
} // namespace vt
