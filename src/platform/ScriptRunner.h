#pragma once

#include "AppleEventDescriptor.h"

#include <QString>

#include <optional>

namespace vt {

// Compiles and runs one AppleScript in process. run() blocks while the script
// talks to its application, so callers keep it off the main thread.
class ScriptRunner {
public:
    struct Outcome {
        // The script compiled; when false nothing ran.
        bool compiled = false;
        // The script's result, when it ran without error.
        AppleEventDescriptor result;
        // Set when running it failed: the error message when the script
        // supplied one as text, and the error number when it gave one.
        bool failed = false;
        std::optional<AppleEventDescriptor> errorMessage;
        std::optional<int> errorNumber;
    };

    virtual ~ScriptRunner() = default;

    virtual Outcome run(const QString& source) = 0;

    // The platform's runner.
    static ScriptRunner& system();
};

// Linux has no AppleScript: no script compiles.
class LinuxScriptRunner final : public ScriptRunner {
public:
    Outcome run(const QString& source) override;
};

} // namespace vt
