#include "platform/MprisNowPlayingSession.h"
#include "playback/SystemMediaBridge.h"

#include "support/FakeMprisPlayer.h"

#include <QDBusConnection>

#include <benchmark/benchmark.h>

using namespace vt;

// The refresh pass reads Now Playing twice a second; one read (choose the
// player, fetch its properties, build the report) must stay well under a
// millisecond of CPU. The first figure is the reading thread's CPU; the
// second is the whole process's, the bus threads and the fake player's own
// answering included.
static void nowPlayingRead(benchmark::State& state)
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        state.SkipWithError("no session bus");
        return;
    }
    vt::test::FakeMprisPlayer player(QStringLiteral("bench"), QStringLiteral("Bench Player"),
                                     QStringLiteral("benchplayer"));
    if (!player.isRegistered()) {
        state.SkipWithError("the fake player could not register");
        return;
    }
    MprisNowPlayingSession session;
    SystemMediaBridge bridge(session, Clock::system(), ChildProcess::system(),
                             QStringLiteral("/nonexistent/osascript"));
    if (!bridge.readNativeSnapshot()) {
        state.SkipWithError("the fake player was not read");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(bridge.readNativeSnapshot());
    }
}
BENCHMARK(nowPlayingRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(nowPlayingRead)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
