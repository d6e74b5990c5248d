#pragma once

#include "core/MusicSnapshot.h"
#include "core/SerialExecutor.h"
#include "core/UserError.h"
#include "platform/AppleEventDescriptor.h"
#include "platform/ScriptRunner.h"
#include "platform/Workspace.h"

#include <QString>

namespace vt {

class AppleMusicBridgeError : public UserError {
public:
    enum class Case { script, notRunning, noTrack };

    static AppleMusicBridgeError script(const QString& message) { return {Case::script, message}; }
    static AppleMusicBridgeError notRunning() { return {Case::notRunning, QStringLiteral("Apple Music is not running")}; }
    static AppleMusicBridgeError noTrack() { return {Case::noTrack, QStringLiteral("Apple Music has no current track")}; }

    Case kind() const { return m_case; }

private:
    AppleMusicBridgeError(Case kind, const QString& message) : UserError(message), m_case(kind) {}

    Case m_case;
};

// Reads Music through one AppleScript, for when it does not answer raw Apple
// Events in time. readSnapshot() blocks while the script runs (each command
// of the script gives up after 2 seconds): call it on executor().
struct AppleMusicBridge {
    static MusicSnapshot readSnapshot(Workspace& workspace = Workspace::system(),
                                      ScriptRunner& runner = ScriptRunner::system());

    // The bridge's own thread, for its scripts and Music's script commands.
    static SerialExecutor& executor();

private:
    static AppleEventDescriptor run(ScriptRunner& runner, const QString& script);
};

} // namespace vt
