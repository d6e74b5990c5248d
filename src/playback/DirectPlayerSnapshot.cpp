/*
 * Reads a player in up to three steps: a check that it runs, a read through
 * NativePlayerAutomation, and a script read through the player's bridge. A step starts only after
 * the one before it has been awaited. The script step is reached only when the second fails with a
 * text that contains the permission timeout mark.
 */
#include "DirectPlayerSnapshot.h"

#include "AppleMusicBridge.h"
#include "AutomationError.h"
#include "SpotifyBridge.h"

#include "core/ExecutorCall.h"
#include "core/PlatformWording.h"

namespace vt {

namespace {

constexpr int notRunningStatus = -600;

SerialExecutor& bridgeExecutor(NativePlayerAutomation::Player player)
{
    return player == NativePlayerAutomation::Player::music ? AppleMusicBridge::executor() : SpotifyBridge::executor();
}

} // namespace

DirectPlayerSnapshot::DirectPlayerSnapshot(Workspace& workspace, NativePlayerAutomation& automation,
                                           ScriptRunner& runner)
    : m_workspace(workspace), m_automation(automation), m_runner(runner)
{
}

DirectPlayerSnapshot& DirectPlayerSnapshot::shared()
{
    static DirectPlayerSnapshot snapshot(Workspace::system(), NativePlayerAutomation::shared(), ScriptRunner::system());
    return snapshot;
}

QCoro::Task<MusicSnapshot> DirectPlayerSnapshot::read(Player player, CancelToken token)
{
    // The executor jobs capture these pointers and the bundle by value instead of this, so the
    // workspace and the runner must outlive the jobs.
    Workspace* workspace = &m_workspace;
    ScriptRunner* runner = &m_runner;
    const QString bundle = NativePlayerAutomation::bundleIdentifier(player);
    auto lookup = [workspace, bundle] { return workspace->isRunning(bundle); };
    const bool running = co_await callOn(bridgeExecutor(player), lookup);
    if (!running) {
        throw AutomationError(notRunningStatus,
                              NativePlayerAutomation::displayName(player) + QStringLiteral(" is not running."));
    }

    // A co_await may not stand inside a catch block, so the failure is kept here and the script
    // read awaited after the handler.
    std::exception_ptr failure;
    try {
        co_return co_await m_automation.snapshot(player, token);
    } catch (...) {
        failure = std::current_exception();
    }
    // The choice rests on the wording of the message, not on an error code; a failure without the
    // mark goes to the caller unchanged.
    if (!errorDescription(failure).contains(PlatformWording::permissionTimedOutMark())) {
        std::rethrow_exception(failure);
    }
    // Off the main thread: each command of the script may take up to 2 seconds.
    auto fallback = [player, workspace, runner] {
        return player == Player::music ? AppleMusicBridge::readSnapshot(*workspace, *runner)
                                       : SpotifyBridge::readSnapshot(*workspace, *runner);
    };
    co_return co_await callOn(bridgeExecutor(player), fallback);
}

} // namespace vt
