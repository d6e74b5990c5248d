/*
 * Routes a transport command to the player behind a snapshot. The service's send first asks
 * PlaybackRouting whether the command is possible, then picks a route by bundle identifier, then
 * by source, leaving other reports to the Now Playing session. Music and Spotify are tried through
 * NativePlayerAutomation first, and through the AppleScript built by LegacyPlayerCommand only
 * after a timeout. That script and the Now Playing sends share m_executor.
 */
#include "PlayerCommandService.h"

#include "AutomationError.h"
#include "MediaRemoteServices.h"
#include "PlaybackRouting.h"

#include "core/ExecutorCall.h"
#include "core/PlatformWording.h"

#include <QLocale>

#include <cmath>

namespace vt {

namespace {

using Command = SystemMediaTransport::Command;
using Player = NativePlayerAutomation::Player;

// Seeking has no Kaset verb here; the empty result makes PlayerCommandService::send hand the seek
// to the Now Playing session.
std::optional<KasetBridge::Command> kasetCommand(Command command)
{
    switch (command) {
    case Command::togglePlayback:
        return KasetBridge::Command::playPause;
    case Command::next:
        return KasetBridge::Command::nextTrack;
    case Command::previous:
        return KasetBridge::Command::previousTrack;
    case Command::advanceShuffle:
        return KasetBridge::Command::toggleShuffle;
    case Command::advanceRepeat:
        return KasetBridge::Command::cycleRepeat;
    case Command::seek:
        return std::nullopt;
    }
    return std::nullopt;
}

// Gives the statement placed inside the tell block. Shuffle and repeat start from the value the
// player holds when the script runs, not from the snapshot, so an outdated snapshot cannot turn a
// toggle into a no-op.
QString verb(Command command, Player player, std::optional<double> position)
{
    const bool spotify = player == Player::spotify;
    switch (command) {
    case Command::togglePlayback:
        return QStringLiteral("playpause");
    case Command::next:
        return QStringLiteral("next track");
    case Command::previous:
        return QStringLiteral("previous track");
    case Command::advanceShuffle:
        return spotify ? QStringLiteral("set shuffling to not shuffling")
                       : QStringLiteral("set shuffle enabled to not shuffle enabled");
    // Spotify's repeat is a plain on/off flag here, while Music steps from off to all, to one, and
    // back to off.
    case Command::advanceRepeat:
        return spotify
            ? QStringLiteral("set repeating to not repeating")
            : QStringLiteral("if song repeat is off then\nset song repeat to all\nelse if song repeat is all "
                             "then\nset song repeat to one\nelse\nset song repeat to off\nend if");
    case Command::seek:
        // The position is checked before it becomes script text: a missing, infinite, NaN or
        // negative value throws, while 0 passes.
        if (!position || !std::isfinite(*position) || *position < 0) {
            throw NetworkError(NetworkError::Kind::cannotParseResponse);
        }
        return QStringLiteral("set player position to ") + PlayerCommandService::decimalText(*position);
    }
    return {};
}

} // namespace

// Uses the C locale because the text goes into a script, where a decimal comma would not do: 83
// becomes "83.0" and 83.5 stays "83.5". Text with an exponent is left alone, as are "nan" and
// "inf".
QString PlayerCommandService::decimalText(double value)
{
    QString text = QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && std::isfinite(value)) {
        text += QStringLiteral(".0");
    }
    return text;
}

QString LegacyPlayerCommand::source(Command command, Player player, std::optional<double> position)
{
    return QStringLiteral("with timeout of 2 seconds\ntell application \"")
        + NativePlayerAutomation::displayName(player) + QStringLiteral("\"\n") + verb(command, player, position)
        + QStringLiteral("\nend tell\nend timeout");
}

void LegacyPlayerCommand::send(ScriptRunner& runner, Command command, Player player, std::optional<double> position)
{
    // Building the source first means an unusable seek position throws before the runner is
    // touched.
    const QString script = source(command, player, position);
    const ScriptRunner::Outcome outcome = runner.run(script);
    if (!outcome.compiled) {
        throw NetworkError(NetworkError::Kind::cannotParseResponse);
    }
    if (outcome.failed) {
        std::optional<QString> message;
        if (outcome.errorMessage && outcome.errorMessage->descriptorType() == AppleEventDescriptor::typeText) {
            message = outcome.errorMessage->stringValue();
        }
        throw AutomationError(outcome.errorNumber.value_or(-1),
                              message.value_or(QStringLiteral("Player did not accept the command.")));
    }
}

PlayerCommandService::PlayerCommandService(SpotifastBridge& spotifast, KasetBridge& kaset,
                                           NativePlayerAutomation& native, NowPlayingSession& session,
                                           ScriptRunner& scripts)
    : m_spotifast(spotifast), m_kaset(kaset), m_native(native), m_session(session), m_scripts(scripts)
{
}

QCoro::Task<void> PlayerCommandService::send(Command command, MusicSnapshot snapshot, std::optional<double> position)
{
    if (const auto reason = PlaybackRouting::unavailableReason(command, snapshot, position)) {
        throw PlaybackError(*reason);
    }

    // Spotifast reports carry the system source, so they are recognised by identifier; without
    // this branch they would end up at the Now Playing session.
    if (snapshot.sourceBundleIdentifier == SpotifastBridge::pseudoBundleIdentifier()) {
        const bool accepted = co_await m_spotifast.command(PlaybackRouting::spotifastArguments(command, position));
        if (!accepted) {
            throw PlaybackError(QStringLiteral("Spotifast did not accept the command. Make sure it is running."));
        }
        co_return;
    }

    if (snapshot.sourceBundleIdentifier
        && *snapshot.sourceBundleIdentifier == KasetBridge::configuredBundleIdentifier()) {
        if (const auto verb = kasetCommand(command)) {
            const bool accepted = co_await m_kaset.command(*verb, *snapshot.sourceBundleIdentifier);
            if (!accepted) {
                throw PlaybackError(PlatformWording::kasetCommandRefused());
            }
            co_return;
        }
        const bool accepted = co_await MediaRemoteServices::send(m_session, m_executor, command, position);
        if (!accepted) {
            throw PlaybackError(PlatformWording::kasetSeekRefused());
        }
        co_return;
    }

    if (snapshot.source == PlaybackSource::appleMusic || snapshot.source == PlaybackSource::spotify) {
        const Player player = snapshot.source == PlaybackSource::spotify ? Player::spotify : Player::music;
        // co_await is not allowed inside a catch handler, so the exception is carried out of it
        // and examined afterwards.
        std::exception_ptr failure;
        try {
            co_await m_native.command(command, player, position);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            co_return;
        }
        // The timeout is recognised by its wording, so the native error text and
        // permissionTimedOutMark must stay in step. Other failures go to the caller without a
        // second attempt by script.
        if (!errorDescription(failure).contains(PlatformWording::permissionTimedOutMark())) {
            std::rethrow_exception(failure);
        }
        ScriptRunner* scripts = &m_scripts;
        auto job = [scripts, command, player, position] {
            LegacyPlayerCommand::send(*scripts, command, player, position);
        };
        co_await callOn(m_executor, job);
        co_return;
    }

    const bool accepted = co_await MediaRemoteServices::send(m_session, m_executor, command, position);
    if (!accepted) {
        throw PlaybackError(PlatformWording::mediaSessionCommandRefused());
    }
}

} // namespace vt
