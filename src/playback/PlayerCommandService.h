#pragma once

#include "KasetBridge.h"
#include "NativePlayerAutomation.h"
#include "SpotifastBridge.h"
#include "SystemMediaTransport.h"

#include "core/MusicSnapshot.h"
#include "core/SerialExecutor.h"
#include "core/UserError.h"
#include "platform/NowPlayingSession.h"
#include "platform/ScriptRunner.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace vt {

// A transport command that cannot be carried out (domain "Versetide.Playback",
// code 1).
class PlaybackError : public UserError {
public:
    explicit PlaybackError(QString message) : UserError(std::move(message)) {}

    static QString domain() { return QStringLiteral("Versetide.Playback"); }
    int code() const { return 1; }
};

// The AppleScript form of a command, for when Apple Events time out.
namespace LegacyPlayerCommand {

// Fails with NetworkError(cannotParseResponse) for a seek without a usable position.
QString source(SystemMediaTransport::Command command, NativePlayerAutomation::Player player,
               std::optional<double> position);

// Blocks while the script runs; call it off the main thread. Fails with
// AutomationError carrying the script's error number (-1 when it gave none).
void send(ScriptRunner& runner, SystemMediaTransport::Command command, NativePlayerAutomation::Player player,
          std::optional<double> position);

} // namespace LegacyPlayerCommand

// Sends every transport request to the player that made the current report:
// Spotifast, Kaset, Music or Spotify desktop, or the Now Playing session.
class PlayerCommandService {
public:
    PlayerCommandService(SpotifastBridge& spotifast, KasetBridge& kaset, NativePlayerAutomation& native,
                         NowPlayingSession& session, ScriptRunner& scripts);

    PlayerCommandService(const PlayerCommandService&) = delete;
    PlayerCommandService& operator=(const PlayerCommandService&) = delete;

    // Main thread; fails with a ready sentence when the command is not possible
    // or the player did not take it.
    QCoro::Task<void> send(SystemMediaTransport::Command command, MusicSnapshot snapshot,
                           std::optional<double> position);

    static QString decimalText(double value);

private:
    SpotifastBridge& m_spotifast;
    KasetBridge& m_kaset;
    NativePlayerAutomation& m_native;
    NowPlayingSession& m_session;
    ScriptRunner& m_scripts;
    // The Now Playing sends and the script fallback, off the main thread.
    SerialExecutor m_executor;
};

} // namespace vt
