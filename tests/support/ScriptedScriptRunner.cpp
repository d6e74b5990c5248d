/*
 * Hands back a stored outcome and keeps the sources it was asked to run, with one mutex guarding
 * the outcome, the callback and the list.
 */
#include "ScriptedScriptRunner.h"

namespace vt::test {

ScriptRunner::Outcome ScriptedScriptRunner::returning(const AppleEventDescriptor& result)
{
    Outcome outcome;
    outcome.compiled = true;
    outcome.result = result;
    return outcome;
}

ScriptRunner::Outcome ScriptedScriptRunner::failing(std::optional<AppleEventDescriptor> message)
{
    Outcome outcome;
    outcome.compiled = true;
    outcome.failed = true;
    outcome.errorMessage = std::move(message);
    return outcome;
}

void ScriptedScriptRunner::setOutcome(Outcome outcome)
{
    std::lock_guard lock(m_mutex);
    m_outcome = std::move(outcome);
}

void ScriptedScriptRunner::setOnRun(std::function<void()> onRun)
{
    std::lock_guard lock(m_mutex);
    m_onRun = std::move(onRun);
}

QStringList ScriptedScriptRunner::sources() const
{
    std::lock_guard lock(m_mutex);
    return m_sources;
}

ScriptRunner::Outcome ScriptedScriptRunner::run(const QString& source)
{
    std::function<void()> onRun;
    {
        std::lock_guard lock(m_mutex);
        m_sources << source;
        // Copied so that it can be called without the lock: a callback that calls setOutcome() or
        // sources() would otherwise block on this mutex.
        onRun = m_onRun;
    }
    if (onRun) {
        onRun();
    }
    // Read after the callback, so an outcome set inside it already answers this run.
    std::lock_guard lock(m_mutex);
    return m_outcome;
}

} // namespace vt::test
