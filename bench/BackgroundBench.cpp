#include "artwork/AmbientGradientRenderer.h"
#include "artwork/BlurredArtworkTexture.h"
#include "artwork/WarpRenderer.h"
#include "cinema/PlayerArtworkBackground.h"
#include "platform/FrameClock.h"
#include "support/FakeBackgroundHost.h"
#include "support/FixedAccessibility.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

using namespace vt;

namespace {

const QSize windowSize(640, 440);

// A busy cover, so the blur and the warp see detail.
QImage cover()
{
    QImage image(600, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 600, 600);
    gradient.setColorAt(0, QColor(230, 120, 40));
    gradient.setColorAt(1, QColor(30, 60, 160));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 230, 60));
    painter.drawEllipse(QPointF(200, 220), 120, 120);
    painter.fillRect(330, 330, 200, 180, QColor(20, 160, 90));
    return image;
}

ArtworkPalette colours()
{
    return {QColor(40, 20, 60), QColor(200, 60, 120), QColor(240, 180, 90)};
}

// Processor time of the whole process (every thread), in seconds.
double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The floor: a plain window of the same size filled with one colour.
class PlainWindow : public QWidget {
public:
    PlainWindow() { setAttribute(Qt::WA_OpaquePaintEvent); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 111, 255));
        ++paints;
    }
};

// Processor seconds and the frames painted in them.
struct Cost {
    double seconds = 0;
    int frames = 0;

    Cost& operator+=(const Cost& other)
    {
        seconds += other.seconds;
        frames += other.frames;
        return *this;
    }
    double perFrame() const { return frames > 0 ? seconds / frames : 0; }
};

// Shows `window`, asks it for a repaint on every tick of the screen's frame
// clock for `seconds`, and gives the processor time used meanwhile and the
// frames painted, without the settling before. `frames` counts paints
// through the caller's own counter.
Cost costOf(QWidget& window, const std::function<int()>& frames, double seconds, bool repaintOnTick)
{
    window.resize(windowSize);
    window.show();
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();

    FrameClock& clock = FrameClock::application();
    auto subscription = clock.subscribe([&](double) {
        if (repaintOnTick) {
            window.update();
        }
    });
    subscription->setActive(true);
    const int firstFrame = frames();
    const double start = processSeconds();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double used = processSeconds() - start;
    const int painted = frames() - firstFrame;
    subscription.reset();
    window.hide();
    return {used, painted};
}

Cost floorCost(double seconds)
{
    PlainWindow plain;
    return costOf(
        plain, [&] { return plain.paints; }, seconds, true);
}

Cost backgroundCost(double seconds)
{
    vt::test::FakeBackgroundHost host;
    host.song = true;
    host.image = cover();
    host.stored.dynamicBackgroundDim = 0.15;
    vt::test::FixedAccessibility accessibility;
    PlayerArtworkBackground view(host, nullptr, &FrameClock::application(), &accessibility);
    int paints = 0;
    // Paints are counted where the warp hands over its frames.
    struct Counter : QObject {
        int* count;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                ++*count;
            }
            return false;
        }
    } counter;
    counter.count = &paints;
    view.installEventFilter(&counter);
    return costOf(
        view, [&] { return paints; }, seconds, false);
}

} // namespace

// One ambient frame at 640 × 440, of the colour fields (0) or of the
// blurred, swaying cover (1): under 2 ms.
static void ambientFrame(benchmark::State& state)
{
    AmbientGradientRenderer renderer;
    AmbientState look;
    look.look.palette = colours();
    look.look.intensity = 1;
    look.phaseOrigin = 1000;
    if (state.range(0) == 1) {
        look.look.cover = BlurredArtworkTexture::make(cover(), 1.5).value_or(QImage());
    }
    QImage target(windowSize, QImage::Format_RGB32);
    QPainter painter(&target);
    double time = 0;
    for (auto _ : state) {
        renderer.paint(painter, windowSize, look, time += 1.0 / 30);
    }
}
BENCHMARK(ambientFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A window `width` wide in the panel's proportion, the full screen's at 1920.
static QSize windowOfWidth(int width)
{
    return width >= 1920 ? QSize(1920, 1080) : QSize(width, width * windowSize.height() / windowSize.width());
}

// One warp frame in a window `width` wide, rendered and scaled up: under
// 2 ms at 640 × 440.
static void warpFrame(benchmark::State& state)
{
    WarpRenderer renderer;
    WarpState look;
    look.cover = WarpRenderer::prepare(cover(), 1.5);
    const QSize size = windowOfWidth(int(state.range(0)));
    QImage target(size, QImage::Format_RGB32);
    QPainter painter(&target);
    double time = 0;
    for (auto _ : state) {
        renderer.paint(painter, size, look, time += 1.0 / 60);
    }
}
BENCHMARK(warpFrame)->ArgName("width")->Arg(640)->Arg(1280)->Arg(1920)->Unit(benchmark::kMicrosecond);

// The warp alone, into its frame at a quarter of a window `width` wide,
// which the frame tick renders: about the same at every width.
static void warpRender(benchmark::State& state)
{
    WarpRenderer renderer;
    WarpState look;
    look.cover = WarpRenderer::prepare(cover(), 1.5);
    QImage target(SoftImage::renderedSize(windowOfWidth(int(state.range(0)))), QImage::Format_RGB32);
    double time = 0;
    for (auto _ : state) {
        renderer.render(target, look, time += 1.0 / 60);
    }
}
BENCHMARK(warpRender)->ArgName("width")->Arg(640)->Arg(1280)->Arg(1920)->Unit(benchmark::kMicrosecond);

// The whole dynamic background with a cover, playing at 60 frames a second
// in a window of 640 × 440 (the warp on its own thread, the composition and
// the flush), against the floor of a plain window of the same size filled
// with one colour and flushed at the same rate, in the same run. The ratio
// of processor time per frame must stay at or below 1.5. The two take turns,
// the floor first in one round and second in the next, so that a change in
// the machine's load during the run weighs on both alike.
static void wholeBackgroundAgainstFloor(benchmark::State& state)
{
    const double seconds = double(state.range(0)) / 1000;
    constexpr int rounds = 4;
    Cost floor;
    Cost background;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            if (round % 2 == 0) {
                floor += floorCost(seconds);
                background += backgroundCost(seconds);
            } else {
                background += backgroundCost(seconds);
                floor += floorCost(seconds);
            }
        }
    }
    state.counters["floor_frames"] = floor.frames;
    state.counters["background_frames"] = background.frames;
    state.counters["floor_ms_per_frame"] = floor.perFrame() * 1000;
    state.counters["background_ms_per_frame"] = background.perFrame() * 1000;
    state.counters["ratio"] = floor.perFrame() > 0 ? background.perFrame() / floor.perFrame() : 0;
}
BENCHMARK(wholeBackgroundAgainstFloor)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
