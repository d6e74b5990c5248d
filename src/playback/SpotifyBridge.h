#pragma once

#include "core/MusicSnapshot.h"
#include "core/SerialExecutor.h"
#include "core/UserError.h"
#include "platform/AppleEventDescriptor.h"
#include "platform/ScriptRunner.h"
#include "platform/Workspace.h"

#include <QString>

namespace vt {

class SpotifyBridgeError : public UserError {
public:
    enum class Case { script, notRunning, noTrack };

    static SpotifyBridgeError script(const QString& message) { return {Case::script, message}; }
    static SpotifyBridgeError notRunning() { return {Case::notRunning, QStringLiteral("Spotify is not running")}; }
    static SpotifyBridgeError noTrack() { return {Case::noTrack, QStringLiteral("Spotify has no current track")}; }

    Case kind() const { return m_case; }

private:
    SpotifyBridgeError(Case kind, const QString& message) : UserError(message), m_case(kind) {}

    Case m_case;
};

// Reads the Spotify desktop player through one AppleScript, for when it does
// not answer raw Apple Events in time. readSnapshot() blocks while the script runs (each command
// of the script gives up after 2 seconds): call it on executor().
struct SpotifyBridge {
    static MusicSnapshot readSnapshot(Workspace& workspace = Workspace::system(),
                                      ScriptRunner& runner = ScriptRunner::system());

    // The bridge's own thread, for its scripts and Spotify's script commands.
    static SerialExecutor& executor();

private:
    static AppleEventDescriptor run(ScriptRunner& runner, const QString& script);
};

} // namespace vt
