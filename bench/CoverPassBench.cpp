#include "artwork/PreparedArtwork.h"
#include "model/PlayerModel.h"
#include "support/KasetSong.h"
#include "support/ManualClock.h"
#include "support/TempDefaults.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace vt;

namespace {

// Noise does not compress, so a cover of about 7 megapixels stays just
// under the 20 MiB a player may hand over.
constexpr int coverSide = 2640;
constexpr qsizetype coverLimit = 20 * 1024 * 1024;

QByteArray noisePng(quint32 seed)
{
    QImage image(coverSide, coverSide, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < coverSide; ++y) {
        random.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), coverSide);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QCoro::Task<std::optional<MusicSnapshot>> reportOf(const MusicSnapshot* report)
{
    co_return *report;
}

QCoro::Task<std::optional<MusicSnapshot>> nothing()
{
    co_return std::nullopt;
}

// A model following one song from a fake player whose report the benchmark
// changes between passes.
struct CoverPass {
    test::ManualClock clock;
    test::TempDefaults temp;
    MusicSnapshot song = bench::kasetSong();
    std::unique_ptr<PlayerModel> model;
    double mainThread = 0;
    double wall = 0;
    int passes = 0;

    CoverPass()
    {
        PlayerServices services;
        services.readSpotifast = [] { return nothing(); };
        services.readNowPlaying = [] { return nothing(); };
        services.readKaset = [this] { return reportOf(&song); };
        model = std::make_unique<PlayerModel>(services, temp.defaults(), clock);
        QCoro::waitFor(model->refresh());
    }

    // One pass with `cover` in the report, timed from its start until it
    // has published.
    void run(const QByteArray& cover)
    {
        song.artworkData = cover;
        clock.advance(0.5);
        const double cpuStart = threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(model->refresh());
        wall += double(timer.nsecsElapsed()) / 1e6;
        mainThread += threadCpuMs() - cpuStart;
        ++passes;
    }

    void report(benchmark::State& state, const QByteArray& cover, double fullPrepare) const
    {
        state.counters["mainThreadMs"] = mainThread / passes;
        state.counters["passWallMs"] = wall / passes;
        state.counters["fullPrepareMs"] = fullPrepare;
        state.counters["coverMiB"] = double(cover.size()) / (1024 * 1024);
    }
};

const QByteArray& cover(int index)
{
    static const QByteArray covers[] = {noisePng(1), noisePng(2)};
    return covers[index];
}

// The same cover decoded and its colours worked out on one thread: what a
// pass cost the main thread before.
bool measureFullPrepare(benchmark::State& state, double& milliseconds)
{
    if (cover(0).size() > coverLimit || cover(0).size() < coverLimit * 9 / 10) {
        state.SkipWithError("the cover is not just under 20 MiB");
        return false;
    }
    const double start = threadCpuMs();
    const std::optional<PreparedArtwork> prepared = PreparedArtwork::decode(cover(0));
    milliseconds = threadCpuMs() - start;
    if (!prepared) {
        state.SkipWithError("the cover did not decode");
        return false;
    }
    return true;
}

} // namespace

// A pass in which the player hands over a new 20 MiB PNG cover. The main
// thread passes the bytes on and publishes the result; the decode and the
// colours run on the preparing thread. "mainThreadMs" is the main thread's
// CPU time in the pass, "passWallMs" the pass's wall time (which waits for
// the preparing thread), "fullPrepareMs" the whole preparation of the same
// cover on one thread, in the same run.
static void passReceivingLargeCover(benchmark::State& state)
{
    double fullPrepare = 0;
    if (!measureFullPrepare(state, fullPrepare)) {
        return;
    }
    CoverPass pass;
    qint64 published = 0;
    for (auto _ : state) {
        pass.run(cover(pass.passes % 2));
        if (!pass.model->artwork() || pass.model->artwork()->cacheKey() == published) {
            state.SkipWithError("the pass published no new cover");
            return;
        }
        published = pass.model->artwork()->cacheKey();
    }
    pass.report(state, cover(0), fullPrepare);
}
BENCHMARK(passReceivingLargeCover)->Unit(benchmark::kMillisecond)->Iterations(6);

// The passes after it: the player's session hands the same cached bytes
// over again, and the pass must not compare all 20 MiB of them.
static void passKeepingLargeCover(benchmark::State& state)
{
    double fullPrepare = 0;
    if (!measureFullPrepare(state, fullPrepare)) {
        return;
    }
    CoverPass pass;
    pass.run(cover(0));
    const qint64 published = pass.model->artwork() ? pass.model->artwork()->cacheKey() : 0;
    // Only the passes that keep it count.
    pass.mainThread = pass.wall = 0;
    pass.passes = 0;
    for (auto _ : state) {
        pass.run(cover(0));
    }
    if (!pass.model->artwork() || pass.model->artwork()->cacheKey() != published) {
        state.SkipWithError("the kept cover was prepared again");
        return;
    }
    pass.report(state, cover(0), fullPrepare);
}
BENCHMARK(passKeepingLargeCover)->Unit(benchmark::kMillisecond)->Iterations(20);
