/*
 * Runs a program with posix_spawn and collects its standard output through a pipe under one
 * deadline. After the spawn, a single loop polls for output and exit, and ends only when the pipe
 * has closed and the child has been reaped. Expiry, overflow and polling errors leave through
 * killGroup(), so no early return in the loop leaves a zombie behind.
 */
#include "ChildProcess.h"

#include <QFile>

#include <chrono>
#include <climits>
#include <cmath>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vt {

namespace {

constexpr qsizetype readChunk = 65536;

// Owns one descriptor and closes it on every return path. Copying is deleted because two owners
// would close the same number twice.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd;
};

// Kills the whole group, so that a grandchild holding the pipe dies too, and
// reaps the child unless it was reaped already.
void killGroup(pid_t pid, bool reaped)
{
    ::kill(-pid, SIGKILL);
    // A reaped pid may already belong to another process, so it must not be waited for again.
    if (!reaped) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
}

} // namespace

ChildProcess& ChildProcess::system()
{
    static LinuxChildProcess runner;
    return runner;
}

std::optional<QByteArray> LinuxChildProcess::run(const QString& program, const QStringList& arguments,
                                                 Limits limits) const
{
    using Steady = std::chrono::steady_clock;
    // NaN and infinity have to go before the conversion to clock ticks below, which cannot
    // represent them.
    if (program.isEmpty() || !std::isfinite(limits.timeout) || limits.timeout <= 0) {
        return std::nullopt;
    }
    const auto deadline =
        Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(limits.timeout));

    int fds[2];
    // Close-on-exec keeps the pipe out of programs started meanwhile by other threads; a stray
    // write end would hold back end of file. The dup2 onto standard output clears the flag on the
    // child's copy.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    Fd readEnd(fds[0]);
    Fd writeEnd(fds[1]);

    const QByteArray path = QFile::encodeName(program);
    // argv points into these byte arrays, so they must outlive the spawn call.
    std::vector<QByteArray> storage;
    storage.push_back(path);
    for (const QString& argument : arguments) {
        storage.push_back(argument.toUtf8());
    }
    std::vector<char*> argv;
    for (QByteArray& item : storage) {
        argv.push_back(item.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals survive exec, so the child gets an empty mask and the default
    // SIGPIPE action whatever this process has set.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 makes the child the leader of a group numbered like its pid, which is what
    // kill(-pid) relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent's copy must be closed, or the read below would never see end of file.
    writeEnd.reset();
    if (spawned != 0) {
        return std::nullopt;
    }

    // A pidfd lets one poll wait for output and exit together; without one the
    // exit is checked between short polls.
    Fd exitFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    QByteArray output;
    bool readDone = false;
    bool reaped = false;
    int status = 0;
    // Neither condition implies the other: a program can close its output and run on, or exit
    // while a grandchild still holds the pipe.
    while (!readDone || !reaped) {
        // Recomputed each turn, so steady output cannot extend the deadline. The cast truncates,
        // so less than a millisecond left counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
        if (left <= 0) {
            killGroup(pid, reaped);
            return std::nullopt;
        }
        pollfd waits[2];
        nfds_t count = 0;
        if (!readDone) {
            waits[count++] = {readEnd.get(), POLLIN, 0};
        }
        const bool watchExit = !reaped && exitFd.get() >= 0;
        if (watchExit) {
            waits[count++] = {exitFd.get(), POLLIN, 0};
        }
        int timeout = int(std::min<long long>(left, INT_MAX));
        if (!reaped && exitFd.get() < 0) {
            timeout = std::min(timeout, 10);
        }
        // With nothing to watch, because the pipe has closed and there is no pidfd, poll serves as
        // a short sleep before the next waitpid.
        const int ready = count > 0 ? ::poll(waits, count, timeout) : ::poll(nullptr, 0, timeout);
        if (ready < 0 && errno != EINTR) {
            killGroup(pid, reaped);
            return std::nullopt;
        }
        // While reading goes on the pipe is always in slot 0. Any event counts, since a closed
        // pipe may report POLLHUP without POLLIN.
        if (!readDone && ready > 0 && waits[0].revents != 0) {
            char buffer[readChunk];
            const ssize_t got = ::read(readEnd.get(), buffer, sizeof buffer);
            if (got > 0) {
                output.append(buffer, got);
                // Output of exactly the limit passes; one byte more fails.
                if (output.size() > limits.maxOutputBytes) {
                    killGroup(pid, reaped);
                    return std::nullopt;
                }
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                readDone = true;
            }
        }
        if (!reaped) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                reaped = true;
            } else if (done < 0 && errno != EINTR) {
                // There is no child left to wait for, hence true; the group is still killed.
                killGroup(pid, true);
                return std::nullopt;
            }
        }
    }
    // Death by a signal counts as failure, as does a non-zero status; the output gathered so far
    // is dropped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return output;
}

} // namespace vt
