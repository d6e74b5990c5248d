#pragma once

#include "platform/AppleEventDescriptor.h"
#include "platform/ScriptRunner.h"

#include <QString>

namespace vt {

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
