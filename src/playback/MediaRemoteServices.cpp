/*
 * Translates the program's transport commands and artwork text into what the Now Playing session
 * takes. send maps the command, cleans the position and then awaits the session call on the given
 * executor.
 */
#include "MediaRemoteServices.h"

#include "core/ExecutorCall.h"

#include <cmath>

namespace vt::MediaRemoteServices {

std::optional<QByteArray> decodeArtwork(QStringView base64)
{
    // The text is measured before decoding to bound the memory used. Four characters carry three
    // bytes, so text at the limit decodes to about 22,020,096 bytes, which is over
    // artworkByteLimit; the second check is therefore needed too.
    if (base64.size() > artworkTextLimit) {
        return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() > artworkByteLimit) {
        return std::nullopt;
    }
    return std::move(*decoded);
}

NowPlayingCommand sessionCommand(SystemMediaTransport::Command command)
{
    using Command = SystemMediaTransport::Command;
    switch (command) {
    case Command::togglePlayback:
        return NowPlayingCommand::togglePlayPause;
    case Command::next:
        return NowPlayingCommand::nextTrack;
    case Command::previous:
        return NowPlayingCommand::previousTrack;
    case Command::advanceShuffle:
        return NowPlayingCommand::advanceShuffleMode;
    case Command::advanceRepeat:
        return NowPlayingCommand::advanceRepeatMode;
    case Command::seek:
        return NowPlayingCommand::changePlaybackPosition;
    }
    return NowPlayingCommand::togglePlayPause;
}

int commandNumber(SystemMediaTransport::Command command)
{
    return int(sessionCommand(command));
}

std::optional<double> positionOption(std::optional<double> position)
{
    if (!position) {
        return std::nullopt;
    }
    // The NaN test has to be explicit, because NaN < 0 is false: NaN and -3 both become 0, and
    // 12.5 stays.
    return std::isnan(*position) || *position < 0 ? 0.0 : *position;
}

QCoro::Task<bool> send(NowPlayingSession& session, SerialExecutor& executor, SystemMediaTransport::Command command,
                       std::optional<double> position)
{
    const NowPlayingCommand sent = sessionCommand(command);
    const std::optional<double> option = positionOption(position);
    // The job keeps a bare pointer, so the session must outlive it.
    NowPlayingSession* target = &session;
    auto job = [target, sent, option] { return target->sendCommand(sent, option); };
    co_return co_await callOn(executor, job);
}

} // namespace vt::MediaRemoteServices
