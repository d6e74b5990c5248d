#pragma once

#include "core/MusicSnapshot.h"
#include "core/SerialExecutor.h"
#include "core/UserError.h"
#include "platform/AppleEventDescriptor.h"
#include "platform/ScriptRunner.h"
#include "platform/Workspace.h"

#include <QString>

#include <optional>

namespace vt {

// A player that did not answer its bridge script.
template <class Player>
class ScriptBridgeError : public UserError {
public:
    enum class Case { script, notRunning, noTrack };

    static ScriptBridgeError script(const QString& message) { return {Case::script, message}; }
    static ScriptBridgeError notRunning()
    {
        return {Case::notRunning, Player::name() + QStringLiteral(" is not running")};
    }
    static ScriptBridgeError noTrack()
    {
        return {Case::noTrack, Player::name() + QStringLiteral(" has no current track")};
    }

    Case kind() const { return m_case; }

private:
    ScriptBridgeError(Case kind, const QString& message) : UserError(message), m_case(kind) {}

    Case m_case;
};

// The readers of the one flat list a bridge script answers. Items are counted
// from 1.
namespace BridgeScript {

inline std::optional<QString> textOf(const AppleEventDescriptor& list, int index)
{
    const auto item = list.atIndex(index);
    return item ? item->stringValue() : std::nullopt;
}

inline double numberOf(const AppleEventDescriptor& list, int index)
{
    const auto item = list.atIndex(index);
    return item ? item->doubleValue().value_or(0) : 0;
}

inline bool flagOf(const AppleEventDescriptor& list, int index)
{
    const auto item = list.atIndex(index);
    return item && item->booleanValue().value_or(false);
}

} // namespace BridgeScript

// Reads a player through one AppleScript, for when it does not answer raw
// Apple Events in time. readSnapshot() blocks while the script runs (each
// command of the script gives up after 2 seconds): call it on executor().
// `Player` names the player and its bundle identifier, gives the script, the
// fewest items of an answer about a track, and the report those items make
// (the title, item 2, is read here).
template <class Player>
struct ScriptBridge {
    using Error = ScriptBridgeError<Player>;

    static MusicSnapshot readSnapshot(Workspace& workspace = Workspace::system(),
                                      ScriptRunner& runner = ScriptRunner::system())
    {
        if (!workspace.isRunning(Player::bundleIdentifier())) {
            throw Error::notRunning();
        }
        const AppleEventDescriptor items = run(runner, Player::script());
        if (items.numberOfItems() < Player::fewestItems) {
            // A stopped player returns the empty list.
            throw Error::noTrack();
        }
        const auto title = BridgeScript::textOf(items, 2);
        if (!title || title->isEmpty()) {
            throw Error::noTrack();
        }
        return Player::report(items, *title);
    }

    // The bridge's own thread, for its scripts and the player's script
    // commands.
    static SerialExecutor& executor()
    {
        static SerialExecutor executor;
        return executor;
    }

private:
    // The script under AppleScript's two-second timeout. A failure throws
    // with the script's text when it gave one, else "<player> automation
    // failed".
    static AppleEventDescriptor run(ScriptRunner& runner, const QString& script)
    {
        const ScriptRunner::Outcome outcome =
            runner.run(QStringLiteral("with timeout of 2 seconds\n") + script + QStringLiteral("\nend timeout"));
        if (!outcome.compiled) {
            throw Error::script(QStringLiteral("Could not create ") + Player::name() + QStringLiteral(" script"));
        }
        if (outcome.failed) {
            const auto message = outcome.errorMessage ? outcome.errorMessage->stringValue() : std::nullopt;
            throw Error::script(message && outcome.errorMessage->descriptorType() == AppleEventDescriptor::typeText
                                    ? *message
                                    : Player::name() + QStringLiteral(" automation failed"));
        }
        return outcome.result;
    }
};

} // namespace vt
