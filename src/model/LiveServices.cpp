#include "LiveServices.h"

#include "artwork/AppArtworkResolver.h"
#include "core/Clock.h"
#include "core/HttpClient.h"
#include "core/UserDefaults.h"
#include "identity/CrossServiceTrackResolver.h"
#include "identity/SpotifastTrackResolver.h"
#include "identity/SpotifyAccount.h"
#include "lyrics/BestSyncedCandidates.h"
#include "lyrics/LrclibService.h"
#include "lyrics/LyricsSessionCache.h"
#include "lyrics/LyricsSourcePipeline.h"
#include "lyrics/SpicyKeyStore.h"
#include "lyrics/SpicyLyricsService.h"
#include "lyrics/SpicySessionCache.h"
#include "platform/SecureStore.h"
#include "playback/DirectPlayerSnapshot.h"
#include "playback/KasetBridge.h"
#include "playback/NativePlayerAutomation.h"
#include "playback/NowPlayingArtwork.h"
#include "playback/PlayerCommandService.h"
#include "playback/SpotifastBridge.h"
#include "playback/SystemMediaBridge.h"

namespace vt {

namespace {

// Each call below makes its task in a statement of its own before awaiting
// it: GCC 12 can destroy temporaries of an awaited expression twice.

QCoro::Task<QStringList> noCandidates()
{
    co_return QStringList();
}

QCoro::Task<std::optional<SpicyLyricsResult>> ready(std::optional<SpicyLyricsResult> result)
{
    co_return result;
}

QCoro::Task<std::optional<SpicyLyricsResult>> bestSync(QStringList candidates, std::optional<QString> key,
                                                       CancelToken token, SpicyEnvironment environment)
{
    // Without a key the public backend answers; with one, Spicy Lyrics itself.
    const bool publicAccess = !key.has_value();
    SpicyLyricsService::CandidateLoader loader = [key, publicAccess, token, environment](QString trackID) {
        return SpicyLyricsService::load(std::move(trackID), key.value_or(QString()), publicAccess, nullptr,
                                        publicAccess, token, environment);
    };
    auto task = SpicyLyricsService::bestSync(std::move(candidates), std::move(loader), token, *environment.endpoints);
    co_return co_await std::move(task);
}

QCoro::Task<SpicyLyricsResult> chooseLyrics(std::optional<SpicyLyricsResult> spicy,
                                            std::function<QCoro::Task<LyricsTimeline>()> fallback, CancelToken token)
{
    LyricsSourcePipeline::Source spicySource = [spicy] { return ready(spicy); };
    // No second lyrics service is wired in.
    LyricsSourcePipeline::Source none = [] { return ready(std::nullopt); };
    auto task = LyricsSourcePipeline::load(std::move(spicySource), std::move(none), std::move(fallback), token);
    co_return co_await std::move(task);
}

} // namespace

LiveServices::LiveServices(LiveServicesOptions options)
    : m_endpoints(std::move(options.endpoints)), m_clock(options.clock ? *options.clock : Clock::system()),
      m_defaults(options.defaults ? *options.defaults : UserDefaults::standard()),
      m_session(std::make_unique<HttpClient>(RedirectPolicy::follow, m_clock)),
      m_spicyCache(std::make_unique<SpicySessionCache>()), m_lyricsCache(std::make_unique<LyricsSessionCache>())
{
    SecureStore& store = options.secureStore ? *options.secureStore : SecureStore::system();
    SpotifyEnvironment spotify;
    spotify.endpoints = &m_endpoints;
    spotify.clock = &m_clock;
    m_account = std::make_unique<SpotifyAccount>(spotify);
    m_catalog = std::make_unique<CrossServiceTrackResolver>(m_endpoints, m_clock);
    m_keys = std::make_unique<SpicyKeyStore>(m_defaults, store, m_endpoints);
    AppArtworkResolver::Sources sources{
        AppArtworkResolver::musicArtworkFrom(NativePlayerAutomation::shared()),
        AppArtworkResolver::nowPlayingFrom(NowPlayingArtworkReader::shared()),
    };
    m_artwork = std::make_unique<AppArtworkResolver>(m_endpoints, *m_session, m_clock, std::move(sources));
}

LiveServices::~LiveServices() = default;

PlayerServices LiveServices::services()
{
    using Player = PlayerServices::Player;
    using Command = PlayerServices::Command;
    PlayerServices s;

    s.readDirect = [](Player player) { return DirectPlayerSnapshot::shared().read(player); };
    s.readSpotifast = [] { return SpotifastBridge::shared().readSnapshot(); };
    s.readKaset = [] { return KasetBridge::shared().readSnapshot(); };
    s.readNowPlaying = [] { return SystemMediaBridge::shared().readSnapshot(); };
    s.nowPlayingMatches = [](const MusicSnapshot& report, const MusicSnapshot& nowPlaying) {
        return NowPlayingArtworkReader::matches(report, nowPlaying);
    };
    s.sendCommand = [](Command command, MusicSnapshot snapshot, std::optional<double> position) {
        return PlayerCommandService::shared().send(command, std::move(snapshot), position);
    };

    SpotifyAccount* account = m_account.get();
    Clock* clock = &m_clock;
    s.accountMatchingID = [account](const MusicSnapshot& snapshot) { return account->matchingID(snapshot); };
    s.accountMatchingArtworkURL = [account](const MusicSnapshot& snapshot) {
        return account->matchingArtworkURL(snapshot);
    };
    s.accountMatchingArtists = [account](const MusicSnapshot& snapshot) { return account->matchingArtists(snapshot); };
    s.freshSpotifyArtworkURL = [account, clock](const MusicSnapshot& snapshot) -> std::optional<QUrl> {
        if (!account->connected() || !account->current()
            || !(clock->now() - account->sampled() < SpotifyAccount::freshness)) {
            return std::nullopt;
        }
        return account->current()->matchingArtworkURL(snapshot);
    };

    s.resolveSpotifastID = [](MusicSnapshot snapshot) {
        return SpotifastTrackResolver::shared().resolve(std::move(snapshot));
    };
    CrossServiceTrackResolver* catalog = m_catalog.get();
    const bool hasBackend = Endpoints::isUsableBase(m_endpoints.lyricsBackend);
    s.invalidateCatalog = [catalog](const MusicSnapshot& snapshot) { catalog->invalidate(snapshot); };
    s.catalogCandidates = [catalog, hasBackend](MusicSnapshot snapshot) {
        // A build without the backend has no catalog to ask, which is not a
        // failure: the load then says the private connection is unavailable.
        return hasBackend ? catalog->candidates(std::move(snapshot)) : noCandidates();
    };

    SpicyEnvironment spicy;
    spicy.endpoints = &m_endpoints;
    spicy.clock = &m_clock;
    spicy.cache = m_spicyCache.get();
    s.spicyBestSync = [spicy](QStringList candidates, std::optional<QString> key, CancelToken token) {
        return bestSync(std::move(candidates), std::move(key), std::move(token), spicy);
    };
    SpicyKeyStore* keys = m_keys.get();
    s.readSpicyKey = [keys] { return keys->read(); };
    s.saveSpicyKey = [keys](const QString& key) { keys->save(key); };
    s.removeSpicyKey = [keys] { keys->remove(); };

    LrclibEnvironment lrclib;
    lrclib.endpoints = &m_endpoints;
    lrclib.cache = m_lyricsCache.get();
    s.lrclibLoad = [lrclib](MusicSnapshot snapshot, CancelToken token) {
        return LyricsService::load(std::move(snapshot), std::move(token), lrclib);
    };
    s.chooseLyrics = [](std::optional<SpicyLyricsResult> spicyResult,
                        std::function<QCoro::Task<LyricsTimeline>()> fallback, CancelToken token) {
        return chooseLyrics(std::move(spicyResult), std::move(fallback), std::move(token));
    };

    AppArtworkResolver* artwork = m_artwork.get();
    s.resolveArtwork = [artwork](MusicSnapshot snapshot, AppArtworkSource source, std::optional<QUrl> spotifyURL,
                                 CancelToken token) {
        return artwork->load(std::move(snapshot), source, std::move(spotifyURL), std::move(token));
    };
    return s;
}

} // namespace vt
