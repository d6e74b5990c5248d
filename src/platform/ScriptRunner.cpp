/*
 * Answers every script with a default Outcome: not compiled, not failed.
 */
#include "ScriptRunner.h"

namespace vt {

ScriptRunner& ScriptRunner::system()
{
    static LinuxScriptRunner runner;
    return runner;
}

ScriptRunner::Outcome LinuxScriptRunner::run(const QString&)
{
    return {};
}

} // namespace vt
