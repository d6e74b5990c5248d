// The player's processor cost on a real display: the whole application
// showing the preview (its animated background and word-timed lyrics at 60
// frames a second in the default 640 x 440 panel) against the floor of a
// plain window of that size filled and flushed at the same rate, both as
// processes of their own on one private Xvfb display in the same run; and
// the player with playback paused, which must cost next to nothing. Under
// CTest each measurement lasts two seconds; VT_BENCH_FULL=1 gives the full
// 20 s (10 s paused).

#include "cinema/PlayerBackgroundHost.h"
#include "cinema/PlayerCinemaHost.h"
#include "lyricview/PlayerModelLyricHost.h"
#include "model/ModelHarness.h"
#include "platform/FrameClock.h"
#include "shell/PlayerOverlayPanel.h"
#include "shell/PlayerView.h"
#include "support/XDisplay.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <ctime>
#include <unistd.h>

using namespace vt;

namespace {

const char* floorVariable = "VT_PLAYER_BENCH_FLOOR_SECONDS";

// Processor seconds a process has used so far (user and system).
double processSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray line = stat.readAll();
    // Fields after the command's closing parenthesis; utime and stime are the
    // 14th and 15th fields of the line.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return 0;
    }
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double ownSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The measured window: the benchmark's own under VT_BENCH_FULL=1, else brief.
double windowSeconds(const benchmark::State& state)
{
    return qEnvironmentVariableIntValue("VT_BENCH_FULL") != 0 ? double(state.range(0)) / 1000 : 2;
}

void wait(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

class PlainWindow : public QWidget {
public:
    PlainWindow() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 111, 255));
    }
};

// A child on the display: runs, settles, and gives its processor share
// (percent of one core) over `seconds`.
double childShare(QProcess& child, double seconds)
{
    if (!child.waitForStarted(5000)) {
        return -1;
    }
    wait(2);
    const double start = processSeconds(child.processId());
    wait(seconds);
    const double used = processSeconds(child.processId()) - start;
    child.terminate();
    if (!child.waitForFinished(5000)) {
        child.kill();
        child.waitForFinished(3000);
    }
    return used / seconds * 100;
}

} // namespace

// The floor's own process: a plain window repainted and flushed on every
// tick of the screen's frame clock. Only runs when the whole-app benchmark
// starts it on its display.
static void floorWindow(benchmark::State& state)
{
    const double seconds = qEnvironmentVariable(floorVariable).toDouble();
    if (seconds <= 0) {
        state.SkipWithError("runs inside wholePlayerAgainstFloor");
        return;
    }
    for (auto _ : state) {
        PlainWindow window;
        window.resize(640, 440);
        window.show();
        auto tick = FrameClock::application().subscribe([&](double) { window.update(); });
        tick->setActive(true);
        wait(seconds);
    }
}
BENCHMARK(floorWindow)->Iterations(1);

// The whole application with `--preview` against the floor, over 20 s each:
// the player's share must stay within twice the floor's.
static void wholePlayerAgainstFloor(benchmark::State& state)
{
    const double seconds = windowSeconds(state);
    if (!test::XDisplay::missingProgram().isEmpty()) {
        state.SkipWithError("Xvfb or openbox is not installed");
        return;
    }
    double floor = 0;
    double player = 0;
    for (auto _ : state) {
        test::XDisplay display(QSize(1024, 768));
        if (!display.start()) {
            state.SkipWithError(display.failure().toStdString().c_str());
            return;
        }
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));

        QProcess plain;
        QProcessEnvironment floorEnvironment = environment;
        floorEnvironment.insert(QString::fromLatin1(floorVariable), QString::number(seconds + 10));
        plain.setProcessEnvironment(floorEnvironment);
        plain.setStandardOutputFile(QProcess::nullDevice());
        plain.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--benchmark_filter=floorWindow")});
        floor = childShare(plain, seconds);

        QProcess app;
        app.setProcessEnvironment(environment);
        app.setStandardOutputFile(QProcess::nullDevice());
        app.setStandardErrorFile(QProcess::nullDevice());
        app.start(QStringLiteral(VT_BINARY_DIR) + QStringLiteral("/src/app/versetide"), {QStringLiteral("--preview")});
        player = childShare(app, seconds);
    }
    state.counters["floor_percent_of_a_core"] = floor;
    state.counters["player_percent_of_a_core"] = player;
    state.counters["ratio"] = floor > 0 ? player / floor : 0;
}
BENCHMARK(wholePlayerAgainstFloor)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The player's content in its panel with the song paused and word-timed
// lyrics, the model polling its (fake) player twice a second: under 0.5 %
// of one core over 10 s.
static void pausedPlayer(benchmark::State& state)
{
    const double seconds = windowSeconds(state);
    double share = 0;
    int paints = 0;
    int timers = 0;
    for (auto _ : state) {
        test::ModelHarness h;
        h.nowPlaying = test::systemReport(QStringLiteral("Paused Song"), false, 75);
        h.lrclib = test::lineTimeline(QStringLiteral("LRCLIB"), 40);
        PlayerModel model(h.services(), h.temp.defaults(), Clock::system());
        StartupOptions options;
        model.start(options);
        PlayerCinemaHost cinema(model, Clock::system());
        PlayerBackgroundHost background(model);
        PlayerModelLyricHost lyrics(model, Clock::system());
        PlayerOverlayPanel panel(model, h.temp.defaults());
        panel.setContent(new PlayerView({cinema, background, lyrics, Clock::system()}, {}));
        panel.adopt();
        wait(2);
        // What still runs while paused: paints and timer events.
        struct Counter : QObject {
            int paints = 0;
            int timers = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                paints += event->type() == QEvent::Paint;
                timers += event->type() == QEvent::Timer;
                return false;
            }
        } counter;
        qApp->installEventFilter(&counter);
        const double start = ownSeconds();
        wait(seconds);
        share = (ownSeconds() - start) / seconds * 100;
        qApp->removeEventFilter(&counter);
        paints = counter.paints;
        timers = counter.timers;
    }
    state.counters["percent_of_a_core"] = share;
    state.counters["paints"] = paints;
    state.counters["timer_events"] = timers;
}
BENCHMARK(pausedPlayer)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
