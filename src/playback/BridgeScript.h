#pragma once

#include "platform/AppleEventDescriptor.h"
#include "platform/ScriptRunner.h"

#include <QString>

#include <optional>

namespace vt {

// What the Music and Spotify bridges share: their scripts' timed run and the
// readers of the one flat list each script answers. Items are counted from 1.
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

// Runs one of a player bridge's scripts under AppleScript's two-second
// timeout. A failure throws the bridge's own error with the script's text
// when it gave one, else with "<player> automation failed".
template <class BridgeError>
AppleEventDescriptor runTimedScript(ScriptRunner& runner, const QString& script, const QString& player)
{
    const ScriptRunner::Outcome outcome
        = runner.run(QStringLiteral("with timeout of 2 seconds\n") + script + QStringLiteral("\nend timeout"));
    if (!outcome.compiled) {
        throw BridgeError::script(QStringLiteral("Could not create ") + player + QStringLiteral(" script"));
    }
    if (outcome.failed) {
        const auto message = outcome.errorMessage ? outcome.errorMessage->stringValue() : std::nullopt;
        throw BridgeError::script(message && outcome.errorMessage->descriptorType() == AppleEventDescriptor::typeText
                                      ? *message
                                      : player + QStringLiteral(" automation failed"));
    }
    return outcome.result;
}

} // namespace vt
