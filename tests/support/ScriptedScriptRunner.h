#pragma once

#include "platform/ScriptRunner.h"

#include <QStringList>

#include <functional>
#include <mutex>

namespace vt::test {

// Gives each run the scripted outcome and records every source it was given.
// Safe to call from the executor's thread while the test waits.
class ScriptedScriptRunner final : public ScriptRunner {
public:
    // An outcome that compiled and returned `result`.
    static Outcome returning(const AppleEventDescriptor& result);
    // An outcome that compiled and failed with this error message descriptor (or none).
    static Outcome failing(std::optional<AppleEventDescriptor> message);

    void setOutcome(Outcome outcome);
    // Called inside run(), on the runner's thread, before it answers.
    void setOnRun(std::function<void()> onRun);

    QStringList sources() const;

    Outcome run(const QString& source) override;

private:
    mutable std::mutex m_mutex;
    Outcome m_outcome;
    std::function<void()> m_onRun;
    QStringList m_sources;
};

} // namespace vt::test
