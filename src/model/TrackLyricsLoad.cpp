/*
 * Loads one song's lyrics from several sources in turn: Spotify candidates first, then Spicy
 * Lyrics without a key, then with the stored key if that gave nothing, and LRCLIB as the fallback.
 * load() wraps run(), which owns the services and the status that its helper coroutines take by
 * reference, so run() awaits each helper before it goes on. An empty status means that no step has
 * explained the outcome yet. Cancelled travels up as an exception until load() turns it into
 * nullopt.
 */
#include "TrackLyricsLoad.h"

#include "core/ExecutorCall.h"
#include "core/Logging.h"
#include "core/UntilCancelled.h"
#include "core/UserError.h"
#include "lyrics/LyricsSourcePipeline.h"

namespace vt::TrackLyricsLoad {

namespace {

const QString fallbackSuffix = QStringLiteral(" · LRCLIB fallback");

// Wraps a result already at hand as a task, the shape LyricsSourcePipeline takes its sources in.
QCoro::Task<std::optional<SpicyLyricsResult>> ready(std::optional<SpicyLyricsResult> result)
{
    co_return result;
}

QString connected(const SpicyLyricsResult& result)
{
    return QStringLiteral("Connected · ") + result.timeline.provider;
}

// LRCLIB as the last source: a failed load is no lyrics.
QCoro::Task<LyricsTimeline> lrclibFallback(std::function<QCoro::Task<LyricsTimeline>(MusicSnapshot, CancelToken)> load,
                                           MusicSnapshot snapshot, CancelToken token)
{
    if (!load) {
        qCDebug(vtModel).noquote() << "lyrics: no LRCLIB client";
        co_return LyricsTimeline::empty();
    }
    qCDebug(vtModel).noquote() << "lyrics: asking LRCLIB";
    try {
        co_return co_await untilCancelled(load(std::move(snapshot), token), token);
    } catch (const Cancelled&) {
        // Cancellation must not end as an empty timeline, or a stopped load would look like a song
        // without lyrics.
        throw;
    } catch (const std::exception& error) {
        qCDebug(vtModel).noquote() << "lyrics: LRCLIB failed:" << error.what();
        co_return LyricsTimeline::empty();
    }
}

// The Spotify tracks to ask Spicy Lyrics for, with the status a catalog
// failure leaves.
QCoro::Task<QStringList> candidatesFor(const PlayerServices& services, const Request& request, CancelToken token,
                                       QString& status)
{
    // A chosen track bypasses the catalog altogether, a requested refresh included.
    if (request.chosenID) {
        qCDebug(vtModel).noquote() << "lyrics: the song names Spotify track" << *request.chosenID;
        co_return QStringList{*request.chosenID};
    }
    // Has to come before the catalog is asked, since the refresh is meant for that answer.
    if (request.forceCatalogRefresh && services.invalidateCatalog) {
        services.invalidateCatalog(request.snapshot);
    }
    if (!services.catalogCandidates) {
        qCDebug(vtModel).noquote() << "lyrics: no catalog to ask for Spotify tracks";
        co_return QStringList();
    }
    QStringList candidates;
    try {
        candidates = co_await untilCancelled(services.catalogCandidates(request.snapshot), token);
        qCDebug(vtModel).noquote() << "lyrics: the catalog gave" << candidates.size() << "Spotify tracks";
    } catch (const Cancelled&) {
        throw;
    } catch (const UserError& failure) {
        qCWarning(vtModel).noquote() << "lyrics: the catalog failed:" << failure.message();
        // Without candidates run() skips both Spicy Lyrics asks, and the status set here keeps its
        // own messages from replacing the reason.
        candidates.clear();
        status = failure.message() + fallbackSuffix;
    }
    co_return candidates;
}

// Spicy Lyrics' best synced lyrics among the candidates, through the public
// backend without a key; a failure becomes the status.
QCoro::Task<std::optional<SpicyLyricsResult>> askSpicy(const PlayerServices& services, QStringList candidates,
                                                       std::optional<QString> key, CancelToken token, QString& status)
{
    const char* way = key ? "with the stored key" : "through the public backend";
    qCDebug(vtModel).noquote() << "lyrics: asking Spicy Lyrics" << way << "for" << candidates.size() << "tracks";
    try {
        std::optional<SpicyLyricsResult> spicy =
            co_await untilCancelled(services.spicyBestSync(candidates, key, token), token);
        if (spicy) {
            status = connected(*spicy);
        } else {
            qCDebug(vtModel).noquote() << "lyrics: Spicy Lyrics" << way << "has none of them";
            // A miss without a key leaves the status alone, so run() can still find it empty and
            // suggest adding a key.
            if (key) {
                status = QStringLiteral("No Spicy Lyrics match; using LRCLIB.");
            }
        }
        co_return spicy;
    } catch (const Cancelled&) {
        throw;
    } catch (const UserError& failure) {
        qCWarning(vtModel).noquote() << "lyrics: Spicy Lyrics" << way << "failed:" << failure.message();
        status = failure.message() + fallbackSuffix;
    }
    co_return std::nullopt;
}

// A missing reader and a failing key store both come back as nullopt, so the load goes on without
// a key instead of ending.
QCoro::Task<std::optional<QString>> readKey(const PlayerServices& services, SerialExecutor& keys, CancelToken token)
{
    if (!services.readSpicyKey) {
        co_return std::nullopt;
    }
    // The job holds its own copy of the reader, so it does not depend on services while it waits
    // or runs on the executor.
    auto job = [read = services.readSpicyKey] { return read(); };
    std::optional<QString> key;
    try {
        key = co_await untilCancelled(callOn(keys, job), token);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception& error) {
        qCDebug(vtModel).noquote() << "lyrics: the key store failed:" << error.what();
    }
    co_return key;
}

// The executor is held by reference across the awaits, so it has to outlive the load.
QCoro::Task<TrackLyrics> run(PlayerServices services, SerialExecutor& keys, Request request, CancelToken token)
{
    TrackLyrics out;
    QString& status = out.status;
    const QStringList candidates = co_await candidatesFor(services, request, token, status);

    std::optional<SpicyLyricsResult> spicy;
    if (!candidates.isEmpty() && services.spicyBestSync) {
        spicy = co_await askSpicy(services, candidates, std::nullopt, token, status);
    }
    token.throwIfCancelled();

    const std::optional<QString> key = co_await readKey(services, keys, token);
    token.throwIfCancelled();

    // Asks a second time only after the keyless ask gave nothing. The new status replaces the
    // first: if the public backend failed but the key finds lyrics, the line reads "Connected"
    // with the provider, not the earlier failure.
    if (!spicy && key && !candidates.isEmpty() && services.spicyBestSync) {
        spicy = co_await askSpicy(services, candidates, key, token, status);
    } else if (!spicy && status.isEmpty()) {
        // Only an unexplained miss gets here; after a catalog or backend failure the status is
        // already filled and stays.
        if (candidates.isEmpty()) {
            qCDebug(vtModel).noquote() << "lyrics: Spicy Lyrics not asked: no Spotify track for the song";
            status = QStringLiteral("Private lyrics connection unavailable on this build; using LRCLIB.");
        } else {
            qCDebug(vtModel).noquote() << "lyrics: Spicy Lyrics not asked with a key: none is stored";
            status = QStringLiteral("Add a publishable key; using LRCLIB.");
        }
    }
    token.throwIfCancelled();

    try {
        // The lambda is no coroutine itself: it passes copies of its captures to lrclibFallback,
        // whose frame keeps them, so the task stays valid after the lambda is gone. LRCLIB is not
        // asked until the lambda is called.
        auto fallback = [load = services.lrclibLoad, snapshot = request.snapshot, token] {
            return lrclibFallback(load, snapshot, token);
        };
        // GCC 12 mishandles a co_await inside a braced initializer or a
        // conditional expression, so each await is a statement of its own.
        if (services.chooseLyrics) {
            out.result = co_await untilCancelled(services.chooseLyrics(spicy, fallback, token), token);
        } else if (spicy) {
            out.result = *spicy;
        } else {
            LyricsTimeline timeline = co_await fallback();
            out.result = SpicyLyricsResult{std::move(timeline)};
        }
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception& error) {
        qCDebug(vtModel).noquote() << "lyrics: choosing the lyrics failed:" << error.what();
        out.result = SpicyLyricsResult{LyricsTimeline::empty()};
    }

    // Without lines the provider is added to the reason, so "Add a publishable key; using LRCLIB."
    // gains " · " and the provider's name. With lines the status stays as it was and songStatus
    // stays empty.
    if (out.result.timeline.lines.isEmpty()) {
        if (!out.result.timeline.provider.isEmpty()) {
            status += QStringLiteral(" · ") + out.result.timeline.provider;
        }
        out.songStatus = QStringLiteral("No matching lyrics for this version.");
        qCDebug(vtModel).noquote() << "lyrics: none found;" << status;
    }
    co_return out;
}

} // namespace

QCoro::Task<SpicyLyricsResult> choose(std::optional<SpicyLyricsResult> spicy,
                                      std::function<QCoro::Task<LyricsTimeline>()> fallback, CancelToken token)
{
    // The source captures a copy and ready() takes it by value, so the source does not lean on
    // this function's parameter and can be called more than once.
    LyricsSourcePipeline::Source spicySource = [spicy] { return ready(spicy); };
    LyricsSourcePipeline::Source none = [] { return ready(std::nullopt); };
    auto task = LyricsSourcePipeline::load(std::move(spicySource), std::move(none), std::move(fallback), token);
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<TrackLyrics>> load(PlayerServices services, SerialExecutor& keys, Request request,
                                             CancelToken token)
{
    try {
        TrackLyrics lyrics = co_await run(std::move(services), keys, std::move(request), token);
        // The token may fire after the last check inside run(); the finished lyrics are then
        // dropped, not returned.
        if (token.isCancelled()) {
            co_return std::nullopt;
        }
        co_return lyrics;
    } catch (const Cancelled&) {
        co_return std::nullopt;
    }
}

} // namespace vt::TrackLyricsLoad
