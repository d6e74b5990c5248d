#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace vt {

// Runs helper programs (osascript, perl, a player's own command line). A run
// blocks until the program ends or its deadline passes, so callers keep it on
// their executor, never on the main thread.
class ChildProcess {
public:
    struct Limits {
        // One deadline, in seconds, for reading the output and the exit.
        double timeout = 3;
        // More output than this fails the run.
        qint64 maxOutputBytes = 1024 * 1024;
    };

    virtual ~ChildProcess() = default;

    // Starts `program` (an absolute path, never through a shell) with
    // `arguments`; standard input and standard error are the null device.
    // The standard output when the program exits with status 0 in time and
    // within the cap; otherwise none, and on expiry or overflow the program's
    // whole process group has been killed.
    virtual std::optional<QByteArray> run(const QString& program, const QStringList& arguments,
                                          Limits limits) const = 0;

    // The platform's runner.
    static ChildProcess& system();
};

// posix_spawn into a process group of its own; the deadline is measured on the
// monotonic clock.
class LinuxChildProcess final : public ChildProcess {
public:
    std::optional<QByteArray> run(const QString& program, const QStringList& arguments, Limits limits) const override;
};

} // namespace vt
