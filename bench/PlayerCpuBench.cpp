// The player's processor cost on a real display: the whole application
// showing the preview (its animated background and word-timed lyrics at 60
// frames a second in the default 640 x 440 panel) against the floor of a
// plain window of that size filled and flushed at the same rate, both as
// processes of their own, side by side, each on a private Xvfb display; the
// same for the player following a playing song with a cover, which the
// moving background warps (the preview has no cover, so it shows the
// colour fields); and the player with playback paused, which must cost next
// to nothing. Under CTest each measurement lasts two seconds; VT_BENCH_FULL=1
// gives the full 20 s (10 s paused).

#include "cinema/PlayerBackgroundHost.h"
#include "cinema/PlayerCinemaHost.h"
#include "lyricview/PlayerModelLyricHost.h"
#include "model/ModelHarness.h"
#include "platform/FrameClock.h"
#include "shell/PlayerOverlayPanel.h"
#include "shell/PlayerView.h"
#include "support/XDisplay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <optional>
#include <tuple>
#include <unistd.h>

using namespace vt;

namespace {

const char* floorVariable = "VT_PLAYER_BENCH_FLOOR_SECONDS";
const char* coverVariable = "VT_PLAYER_BENCH_COVER_SECONDS";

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

// Two children running side by side: both settle, then each one's
// processor share (percent of one core) over the same `seconds`, so that a
// change in the machine's load between measurements moves both alike.
std::pair<double, double> sideBySide(QProcess& first, QProcess& second, double seconds)
{
    if (!first.waitForStarted(5000) || !second.waitForStarted(5000)) {
        return {-1, -1};
    }
    wait(2);
    const double firstStart = processSeconds(first.processId());
    const double secondStart = processSeconds(second.processId());
    wait(seconds);
    const double firstUsed = processSeconds(first.processId()) - firstStart;
    const double secondUsed = processSeconds(second.processId()) - secondStart;
    for (QProcess* child : {&first, &second}) {
        child->terminate();
        if (!child->waitForFinished(5000)) {
            child->kill();
            child->waitForFinished(3000);
        }
    }
    return {firstUsed / seconds * 100, secondUsed / seconds * 100};
}

// Word-timed lines of six words, one every three seconds.
LyricsTimeline wordTimeline(int count)
{
    LyricsTimeline timeline{LyricSyncKind::word, {}, QStringLiteral("Spicy Lyrics")};
    const QStringList words = QStringLiteral("Stay with me inside the glow").split(' ');
    for (int i = 0; i < count; ++i) {
        LyricLine line;
        line.start = i * 3.0;
        line.end = i * 3.0 + 3;
        for (int w = 0; w < words.size(); ++w) {
            LyricWord word;
            word.text = words[w] + (w + 1 < words.size() ? QStringLiteral(" ") : QString());
            word.start = *line.start + 0.5 * w;
            word.end = word.start + 0.5;
            line.words.append(word);
            line.text += word.text;
        }
        timeline.lines.append(line);
    }
    return timeline;
}

// A cover with colour to warp: three soft blobs over a dark ground.
QImage cover()
{
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(QColor(20, 24, 40));
    QPainter painter(&image);
    const std::tuple<QPointF, qreal, QColor> blobs[] = {{{180, 200}, 220, QColor(230, 80, 60)},
                                                        {{420, 380}, 260, QColor(40, 160, 230)},
                                                        {{300, 520}, 180, QColor(250, 210, 80)}};
    for (const auto& [centre, radius, colour] : blobs) {
        QRadialGradient gradient(centre, radius);
        gradient.setColorAt(0, colour);
        gradient.setColorAt(1, Qt::transparent);
        painter.fillRect(image.rect(), gradient);
    }
    return image;
}

// Processor shares, percent of one core.
struct AgainstFloor {
    double floor = 0;
    double player = 0;
};

// The floor and the player as children at the same time, each on a private
// display of its own, over `seconds`; none when a display does not start.
std::optional<AgainstFloor> againstFloor(benchmark::State& state, double seconds,
                                         const std::function<void(QProcess&)>& startPlayer,
                                         const QProcessEnvironment& playerExtras)
{
    test::XDisplay floorDisplay(QSize(1024, 768));
    test::XDisplay playerDisplay(QSize(1024, 768));
    for (test::XDisplay* display : {&floorDisplay, &playerDisplay}) {
        if (!display->start()) {
            state.SkipWithError(display->failure().toStdString().c_str());
            return std::nullopt;
        }
    }
    QTemporaryDir home;
    const auto environmentOn = [&](const test::XDisplay& display, const QString& name) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("HOME"), home.filePath(name));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(name + QStringLiteral("/config")));
        return environment;
    };

    QProcess plain;
    QProcessEnvironment floorEnvironment = environmentOn(floorDisplay, QStringLiteral("floor"));
    floorEnvironment.insert(QString::fromLatin1(floorVariable), QString::number(seconds + 10));
    plain.setProcessEnvironment(floorEnvironment);
    plain.setStandardOutputFile(QProcess::nullDevice());
    plain.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--benchmark_filter=floorWindow")});

    QProcess app;
    QProcessEnvironment playerEnvironment = environmentOn(playerDisplay, QStringLiteral("player"));
    playerEnvironment.insert(playerExtras);
    app.setProcessEnvironment(playerEnvironment);
    app.setStandardOutputFile(QProcess::nullDevice());
    app.setStandardErrorFile(QProcess::nullDevice());
    startPlayer(app);

    const auto [floor, player] = sideBySide(plain, app, seconds);
    return AgainstFloor{floor, player};
}

// One run against the floor, with the shares and their ratio as counters.
void runAgainstFloor(benchmark::State& state, const std::function<void(QProcess&)>& startPlayer,
                     const QProcessEnvironment& playerExtras = {})
{
    if (!test::XDisplay::missingProgram().isEmpty()) {
        state.SkipWithError("Xvfb or openbox is not installed");
        return;
    }
    for (auto _ : state) {
        const auto result = againstFloor(state, windowSeconds(state), startPlayer, playerExtras);
        if (!result) {
            return;
        }
        state.counters["floor_percent_of_a_core"] = result->floor;
        state.counters["player_percent_of_a_core"] = result->player;
        state.counters["ratio"] = result->floor > 0 ? result->player / result->floor : 0;
    }
}

// The player's panel with its content over a model, shown.
struct PlayerPanel {
    PlayerPanel(PlayerModel& model, UserDefaults& defaults)
        : cinema(model, Clock::system()), background(model), lyrics(model, Clock::system()), panel(model, defaults)
    {
        panel.setContent(new PlayerView({cinema, background, lyrics, Clock::system()}, {}));
        panel.adopt();
    }

    PlayerCinemaHost cinema;
    PlayerBackgroundHost background;
    PlayerModelLyricHost lyrics;
    PlayerOverlayPanel panel;
};

} // namespace

// The floor's own process: a plain window repainted and flushed on every
// tick of the screen's frame clock. Only runs when a benchmark against the
// floor starts it on its display.
static void floorWindow(benchmark::State& state)
{
    const double seconds = qEnvironmentVariable(floorVariable).toDouble();
    if (seconds <= 0) {
        state.SkipWithError("runs inside the benchmarks against the floor");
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

// The whole application with `--preview` against the floor, side by side
// over 20 s: the player's share must stay within twice the floor's.
static void wholePlayerAgainstFloor(benchmark::State& state)
{
    runAgainstFloor(state, [](QProcess& app) {
        app.start(QStringLiteral(VT_BINARY_DIR) + QStringLiteral("/src/app/versetide"), {QStringLiteral("--preview")});
    });
}
BENCHMARK(wholePlayerAgainstFloor)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The player with a cover in its own process: the model following a playing
// song from a fake player, word-timed lyrics, and the cover the background
// warps at 60 frames a second. Only runs when coverPlayerAgainstFloor starts
// it on its display.
static void coverPlayerWindow(benchmark::State& state)
{
    const double seconds = qEnvironmentVariable(coverVariable).toDouble();
    if (seconds <= 0) {
        state.SkipWithError("runs inside coverPlayerAgainstFloor");
        return;
    }
    for (auto _ : state) {
        test::ModelHarness h;
        h.nowPlaying = test::systemReport(QStringLiteral("Cover Song"), true, 10);
        h.lrclib = wordTimeline(80);
        h.artworkAnswer = cover();
        QElapsedTimer playing;
        playing.start();
        PlayerServices services = h.services();
        // The song moves on between the model's reads, as a player's does.
        services.readNowPlaying = [&] {
            MusicSnapshot now = *h.nowPlaying;
            now.position = 10 + double(playing.elapsed()) / 1000;
            return test::ModelHarness::answer(now);
        };
        PlayerModel model(services, h.temp.defaults(), Clock::system());
        model.start(StartupOptions());
        PlayerPanel panel(model, h.temp.defaults());
        wait(seconds);
    }
}
BENCHMARK(coverPlayerWindow)->Iterations(1);

// The player following a song with a cover against the floor, side by side
// over 20 s: within twice the floor's share.
static void coverPlayerAgainstFloor(benchmark::State& state)
{
    QProcessEnvironment extras;
    extras.insert(QString::fromLatin1(coverVariable), QString::number(windowSeconds(state) + 10));
    runAgainstFloor(
        state,
        [](QProcess& app) {
            app.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--benchmark_filter=coverPlayerWindow")});
        },
        extras);
}
BENCHMARK(coverPlayerAgainstFloor)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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
        PlayerPanel panel(model, h.temp.defaults());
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
