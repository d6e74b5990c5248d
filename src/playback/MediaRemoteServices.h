#pragma once

#include "SystemMediaTransport.h"

#include "platform/NowPlayingSession.h"

#include <QByteArray>
#include <QCoroTask>
#include <QStringView>

#include <optional>

namespace vt {

class SerialExecutor;

// What the program uses of the system's Now Playing service. On this platform
// the session stands in for the framework; the numbers stay the framework's.
namespace MediaRemoteServices {

inline constexpr const char* frameworkPath = "/System/Library/PrivateFrameworks/MediaRemote.framework";
inline constexpr const char* sendCommandSymbol = "MRMediaRemoteSendCommand";
inline constexpr const char* playbackPositionOption = "kMRMediaRemoteOptionPlaybackPosition";

// Artwork limits on every path that carries artwork as Base64 text.
inline constexpr qsizetype artworkTextLimit = 29'360'128;
inline constexpr qsizetype artworkByteLimit = 20'971'520;

// Base64 artwork text (no options) decoded; none when it is invalid or
// passes either limit.
std::optional<QByteArray> decodeArtwork(QStringView base64);

// 2, 4, 5, 6, 7 and 24, in the order of the commands.
int commandNumber(SystemMediaTransport::Command command);
NowPlayingCommand sessionCommand(SystemMediaTransport::Command command);

// The position option as sent: a negative or not-a-number position is 0.
std::optional<double> positionOption(std::optional<double> position);

// Hands a command to the Now Playing session on `executor`, so the main thread
// never waits on a player; true when the player accepted it.
QCoro::Task<bool> send(NowPlayingSession& session, SerialExecutor& executor, SystemMediaTransport::Command command,
                       std::optional<double> position);

} // namespace MediaRemoteServices

} // namespace vt
