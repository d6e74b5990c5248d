#include "core/Clock.h"
#include "core/LyricsAnimation.h"
#include "model/EngineServices.h"
#include "model/LiveServices.h"
#include "model/PlayerModel.h"
#include "platform/Workspace.h"

#include "support/CpuTime.h"
#include "support/FakeMprisPlayer.h"
#include "support/InMemorySecureStore.h"
#include "support/ManualClock.h"
#include "support/TempDefaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace vt;
using vt::bench::cpuSeconds;

namespace {

// A child's CPU so far, every thread of it: the scheduler's own account
// where the kernel shows it, else clock ticks.
double childCpuSeconds(pid_t pid)
{
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    double milliseconds = 0;
    bool found = false;
    for (const QString& task : QDir(proc + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile sched(proc + QStringLiteral("/task/") + task + QStringLiteral("/sched"));
        if (!sched.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& line : sched.readAll().split('\n')) {
            if (line.startsWith("se.sum_exec_runtime")) {
                milliseconds += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
                found = true;
            }
        }
    }
    if (found) {
        return milliseconds / 1000;
    }
    QFile stat(proc + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the 14th and 15th fields, the 12th and 13th after the name.
    return fields.size() > 12 ? double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK))
                              : 0;
}

int processCount()
{
    int count = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        count += !entry.isEmpty() && entry.front().isDigit() ? 1 : 0;
    }
    return count;
}

// A child with its standard output on a pipe, killed and reaped at the end.
class Child {
public:
    explicit Child(const QStringList& command, bool captureOutput = true)
    {
        int pipeEnds[2] = {-1, -1};
        if (captureOutput && ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (captureOutput) {
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<QByteArray> words;
        for (const QString& word : command) {
            words.push_back(word.toLocal8Bit());
        }
        std::vector<char*> argv;
        for (QByteArray& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        m_started.start();
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        if (captureOutput) {
            ::close(pipeEnds[1]);
            m_output = pipeEnds[0];
        }
    }

    ~Child()
    {
        finish();
        if (m_output >= 0) {
            ::close(m_output);
        }
    }

    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }

    // Milliseconds from the spawn to the end of its first line of output;
    // negative when none came in time.
    double firstLineMs(int timeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        char byte = 0;
        while (waited.elapsed() < timeoutMs) {
            pollfd ready{m_output, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) {
                continue;
            }
            if (::read(m_output, &byte, 1) != 1) {
                return -1;
            }
            if (byte == '\n') {
                return double(m_started.nsecsElapsed()) / 1e6;
            }
        }
        return -1;
    }

    // Ends it; its whole CPU, in seconds, from the kernel's account at exit.
    double finish()
    {
        if (m_pid <= 0) {
            return m_total;
        }
        ::kill(m_pid, SIGTERM);
        int status = 0;
        rusage usage{};
        if (::wait4(m_pid, &status, 0, &usage) == m_pid) {
            m_total = cpuSeconds(usage);
        }
        m_pid = -1;
        return m_total;
    }

private:
    pid_t m_pid = -1;
    int m_output = -1;
    double m_total = 0;
    QElapsedTimer m_started;
};

void runEventLoop(int milliseconds)
{
    // A real event loop: the tests' pump would be measured too.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU seconds over wall seconds: of this process (every thread: the
// engine's passes, the bus, the readers), of its main thread, and of the peer.
struct Usage {
    double wall = 0;
    double app = 0;
    double appMainThread = 0;
    double peer = 0;

    double share(double Usage::*part) const { return wall > 0 ? this->*part / wall : 0; }
};

void measure(int milliseconds, pid_t peer, Usage& usage)
{
    const double app = cpuSeconds(RUSAGE_SELF);
    const double main = cpuSeconds(RUSAGE_THREAD);
    const double other = childCpuSeconds(peer);
    QElapsedTimer wall;
    wall.start();
    runEventLoop(milliseconds);
    usage.app += cpuSeconds(RUSAGE_SELF) - app;
    usage.appMainThread += cpuSeconds(RUSAGE_THREAD) - main;
    usage.peer += childCpuSeconds(peer) - other;
    usage.wall += double(wall.nsecsElapsed()) / 1e9;
}

} // namespace

// Follows a playing mpv as the live engine does, and compares in the same run
// with `playerctl --follow metadata`, the reference client following the same
// player on the same bus:
//   cpu_share, playerctl_cpu_share: steady CPU over the window, a fraction of
//     one core;
//   cpu_share_idle, playerctl_cpu_share_idle: the same with 1,000 idle
//     processes more, measured once their names have been read; idle_change
//     is the engine's relative change;
//   playerctl_lifetime_cpu_ms: playerctl's whole CPU, its start included;
//   first_report_ms, playerctl_first_line_ms: from the start to the first
//     published report, and from `playerctl metadata`'s spawn to its first line.
// Under CTest each window lasts a second, the idle processes' first reads
// inside it; VT_BENCH_FULL=1 makes them 30 seconds, in three slices each.
static void followingMpv(benchmark::State& state)
{
    if (const QString reason = test::MpvPeer::unavailableReason(); !reason.isEmpty()) {
        state.SkipWithError(reason.toStdString().c_str());
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty()) {
        state.SkipWithError("playerctl is not installed");
        return;
    }
    const bool full = qEnvironmentVariableIntValue("VT_BENCH_FULL") != 0;
    const int windowMs = full ? 30'000 : 1'000;
    test::MpvPeer mpv(QStringLiteral("Bench Tone"), QStringLiteral("Sine Wave"), full ? 300 : 60);
    if (!mpv.start()) {
        state.SkipWithError("mpv did not start");
        return;
    }

    double playerctlFirstLine = 0;
    {
        Child metadata({QStringLiteral("playerctl"), QStringLiteral("metadata")});
        playerctlFirstLine = metadata.firstLineMs(10'000);
    }

    test::TempDefaults temp;
    // A returning user's defaults: the first start ever also writes the
    // lyric style down, which waits on the disk.
    LyricsAnimations::saved(temp.defaults());
    test::InMemorySecureStore store;
    QElapsedTimer startup;
    startup.start();
    LiveServicesOptions options;
    options.endpoints = Endpoints{}; // no network: following alone is measured
    options.defaults = &temp.defaults();
    options.secureStore = &store;
    LiveServices live(options);
    PlayerModel model(engineServices(live), temp.defaults(), Clock::system());
    {
        QEventLoop published;
        QObject::connect(&model, &PlayerModel::snapshotChanged, &published, [&] {
            if (model.snapshot()) {
                published.quit();
            }
        });
        QTimer::singleShot(15'000, &published, &QEventLoop::quit);
        model.start(StartupOptions{});
        if (!model.snapshot()) {
            published.exec();
        }
    }
    const double firstReport = double(startup.nsecsElapsed()) / 1e6;
    if (!model.snapshot()) {
        state.SkipWithError("the model did not follow mpv");
        return;
    }
    // The song's own start-up (lyrics and artwork loads) is not following.
    runEventLoop(full ? 3'000 : 500);

    Child follow({QStringLiteral("playerctl"), QStringLiteral("--follow"), QStringLiteral("metadata")});
    if (follow.firstLineMs(10'000) < 0) {
        state.SkipWithError("playerctl --follow printed nothing");
        return;
    }
    runEventLoop(500);

    // The window is cut into slices, with and without the idle processes in
    // turn, so that what the rest of the machine does weighs on both alike.
    const int slices = full ? 3 : 1;
    Usage quiet;
    Usage crowded;
    int processesBefore = 0;
    int processesAfter = 0;
    for (auto _ : state) {
        for (int slice = 0; slice < slices; ++slice) {
            processesBefore = processCount();
            measure(windowMs / slices, follow.pid(), quiet);

            std::vector<std::unique_ptr<Child>> idle;
            for (int i = 0; i < 1000; ++i) {
                idle.push_back(
                    std::make_unique<Child>(QStringList{QStringLiteral("sleep"), QStringLiteral("3600")}, false));
            }
            processesAfter = processCount();
            // The two listings after they started read their names.
            if (full) {
                runEventLoop(int(2 * LinuxWorkspace::discoveryInterval * 1000) + 1000);
            }
            measure(windowMs / slices, follow.pid(), crowded);
            idle.clear();
            if (full) {
                runEventLoop(1000);
            }
        }
    }
    const double playerctlLifetime = follow.finish();

    const double quietShare = quiet.share(&Usage::app);
    const double crowdedShare = crowded.share(&Usage::app);
    state.counters["cpu_share"] = quietShare;
    state.counters["main_thread_share"] = quiet.share(&Usage::appMainThread);
    state.counters["playerctl_cpu_share"] = quiet.share(&Usage::peer);
    state.counters["cpu_share_idle"] = crowdedShare;
    state.counters["playerctl_cpu_share_idle"] = crowded.share(&Usage::peer);
    state.counters["idle_change"] = quietShare > 0 ? crowdedShare / quietShare - 1 : 0;
    state.counters["processes"] = processesBefore;
    state.counters["processes_idle"] = processesAfter;
    state.counters["playerctl_lifetime_cpu_ms"] = playerctlLifetime * 1000;
    state.counters["first_report_ms"] = firstReport;
    state.counters["playerctl_first_line_ms"] = playerctlFirstLine;
    state.counters["title_ok"] = model.title() == QStringLiteral("Bench Tone") ? 1 : 0;
}
BENCHMARK(followingMpv)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the process lookups behind Spotifast discovery cost, with the given
// number of idle processes added: a pass within the discovery interval, or
// one after it, which lists the processes again when any has started since
// (on a busy machine, nearly always).
static void processLookup(benchmark::State& state)
{
    const bool discovering = state.range(0) != 0;
    // Kept from run to run: the framework calls this several times.
    static std::vector<std::unique_ptr<Child>> idle;
    while (idle.size() < size_t(state.range(1))) {
        idle.push_back(std::make_unique<Child>(QStringList{QStringLiteral("sleep"), QStringLiteral("3600")}, false));
    }
    idle.resize(size_t(state.range(1)));
    test::ManualClock clock;
    LinuxWorkspace workspace(QStringLiteral("/proc"), clock);
    const QString spotifast = QStringLiteral("spotifast");
    benchmark::DoNotOptimize(workspace.processesNamed(spotifast));
    for (auto _ : state) {
        if (discovering) {
            clock.advance(LinuxWorkspace::discoveryInterval);
        }
        benchmark::DoNotOptimize(workspace.processesNamed(spotifast));
    }
    state.counters["processes"] = processCount();
}
BENCHMARK(processLookup)
    ->ArgNames({"discovery", "idle"})
    ->ArgsProduct({{0, 1}, {0, 1000}})
    ->Unit(benchmark::kMicrosecond);
