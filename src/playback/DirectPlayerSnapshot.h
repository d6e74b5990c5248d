#pragma once

#include "NativePlayerAutomation.h"
#include "core/CancelToken.h"
#include "core/MusicSnapshot.h"
#include "platform/ScriptRunner.h"
#include "platform/Workspace.h"

#include <QCoroTask>

namespace vt {

// The one way the refresh reads Music or the Spotify desktop player: checks
// that it runs, reads it over Apple Events, and only when it did not answer
// an event in time reads it once more through AppleScript. The lookups and the
// script run on the bridges' executors, so a silent player never holds the
// main thread.
class DirectPlayerSnapshot {
public:
    using Player = NativePlayerAutomation::Player;

    DirectPlayerSnapshot(Workspace& workspace, NativePlayerAutomation& automation, ScriptRunner& runner);

    // Over the platform's workspace, script runner and the shared automation.
    static DirectPlayerSnapshot& shared();

    // Fails with AutomationError -600 "<name> is not running." when the
    // player is not running, else with the failure of the read that counted.
    QCoro::Task<MusicSnapshot> read(Player player, CancelToken token = {});

private:
    Workspace& m_workspace;
    NativePlayerAutomation& m_automation;
    ScriptRunner& m_runner;
};

} // namespace vt
