#include "core/Clock.h"
#include "model/EngineServices.h"
#include "model/LiveServices.h"
#include "model/PlayerModel.h"

#include "support/CpuTime.h"
#include "support/EventLoop.h"
#include "support/FakeMprisPlayer.h"
#include "support/InMemorySecureStore.h"
#include "support/TempDefaults.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace vt;
using vt::bench::cpuSeconds;

// The live model polls twice a second for the application's life; against a
// playing mpv it must cost well under 1 % of one core. Each iteration runs
// the event loop for the window given (seconds) and reports the process's
// CPU time per second of polling as "cpu_share" (a fraction of one core),
// the bus and reader threads included, mpv itself not; "main_thread_share"
// is the model's own thread alone.
static void livePolling(benchmark::State& state)
{
    if (const QString reason = test::MpvPeer::unavailableReason(); !reason.isEmpty()) {
        state.SkipWithError(reason.toStdString().c_str());
        return;
    }
    test::MpvPeer mpv(QStringLiteral("Bench Tone"), QStringLiteral("Sine Wave"), 120);
    if (!mpv.start()) {
        state.SkipWithError("mpv did not start");
        return;
    }
    test::TempDefaults temp;
    test::InMemorySecureStore store;
    LiveServicesOptions options;
    options.endpoints = Endpoints{}; // no network: polling alone is measured
    options.defaults = &temp.defaults();
    options.secureStore = &store;
    LiveServices live(options);
    PlayerModel model(engineServices(live), temp.defaults(), Clock::system());
    model.start(StartupOptions{});
    if (!test::pumpUntil(
            [&] { return model.snapshot().has_value() && model.presentation() == PlaybackPresentation::ready(); },
            15000)) {
        state.SkipWithError("the model did not follow mpv");
        return;
    }

    // The song's own start-up (lyrics and artwork loads) is not polling.
    {
        QEventLoop warmUp;
        QTimer::singleShot(2000, &warmUp, &QEventLoop::quit);
        warmUp.exec();
    }

    const int windowMs = int(state.range(0) * 1000);
    double share = 0;
    double mainShare = 0;
    for (auto _ : state) {
        const double before = cpuSeconds(RUSAGE_SELF);
        const double mainBefore = cpuSeconds(RUSAGE_THREAD);
        QElapsedTimer wall;
        wall.start();
        // A real event loop: the tests' pump spins, which would be measured.
        QEventLoop loop;
        QTimer::singleShot(windowMs, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        share = (cpuSeconds(RUSAGE_SELF) - before) / seconds;
        mainShare = (cpuSeconds(RUSAGE_THREAD) - mainBefore) / seconds;
    }
    state.counters["cpu_share"] = share;
    state.counters["main_thread_share"] = mainShare;
    state.counters["title_ok"] = model.title() == QStringLiteral("Bench Tone") ? 1 : 0;
}
BENCHMARK(livePolling)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
