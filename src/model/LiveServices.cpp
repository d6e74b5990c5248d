/*
 * Builds the objects behind the player's services and exposes them as a table of functions. The
 * constructor takes each platform dependency from the options or falls back to the system's, then
 * creates the account, resolvers, player bridges and artwork loader in order of dependency, as
 * later ones are given earlier ones. services() wraps them in lambdas that hold plain pointers, so
 * the table is cheap to copy but valid only while this object lives. The lyric lookups share
 * session caches owned here, and engineServices() adds what the application needs on top.
 */
#include "LiveServices.h"
#include "EngineServices.h"
#include "TrackLyricsLoad.h"

#include "artwork/AppArtworkResolver.h"
#include "core/Clock.h"
#include "core/HttpClient.h"
#include "core/Logging.h"
#include "core/UserDefaults.h"
#include "identity/CrossServiceTrackResolver.h"
#include "identity/SpotifastTrackResolver.h"
#include "identity/SpotifyAccount.h"
#include "identity/SpotifyTokenStore.h"
#include "lyrics/BestSyncedCandidates.h"
#include "lyrics/LrclibService.h"
#include "lyrics/LyricsSessionCache.h"
#include "lyrics/SpicyKeyStore.h"
#include "lyrics/SpicyLyricsService.h"
#include "lyrics/SpicySessionCache.h"
#include "platform/AppleEventTransport.h"
#include "platform/ChildProcess.h"
#include "platform/NowPlayingSession.h"
#include "platform/ScriptRunner.h"
#include "platform/SecureStore.h"
#include "platform/Workspace.h"
#include "playback/DirectPlayerSnapshot.h"
#include "playback/KasetBridge.h"
#include "playback/NativePlayerAutomation.h"
#include "playback/NowPlayingArtworkReader.h"
#include "playback/PlayerCommandService.h"
#include "playback/SpotifastBridge.h"
#include "playback/SystemMediaBridge.h"

#include <QCoreApplication>

namespace vt {

namespace {

// Each call below makes its task in a statement of its own before awaiting
// it: GCC 12 can destroy temporaries of an awaited expression twice.

QCoro::Task<QStringList> noCandidates()
{
    // The co_return makes this a coroutine, so a caller awaits it like a real lookup and gets an
    // empty list instead of an error.
    qCDebug(vtModel).noquote() << "lyrics: the catalog is not asked: no lyrics backend is configured";
    co_return QStringList();
}

// Parameters are taken by value because a coroutine keeps its own copies across suspension, while
// a reference could outlive the caller's argument. environment.endpoints is dereferenced below and
// must be set.
QCoro::Task<std::optional<SpicyLyricsResult>> bestSync(QStringList candidates, std::optional<QString> key,
                                                       CancelToken token, SpicyEnvironment environment)
{
    // Without a key the public backend answers; with one, Spicy Lyrics itself.
    const bool publicAccess = !key.has_value();
    // Called with a track ID for a candidate; the key, token and environment are captured by
    // value, so the loader does not lean on this function's variables. A missing key is passed as
    // an empty string together with the public flag.
    SpicyLyricsService::CandidateLoader loader = [key, publicAccess, token, environment](QString trackID) {
        return SpicyLyricsService::load(std::move(trackID), key.value_or(QString()), publicAccess, nullptr,
                                        publicAccess, token, environment);
    };
    auto task = SpicyLyricsService::bestSync(std::move(candidates), std::move(loader), token, *environment.endpoints);
    co_return co_await std::move(task);
}

} // namespace

// A null option selects the system's instance. Members are initialised in the order the class
// declares them, not the order written here, so m_clock must be declared before m_session, which
// is built from it.
LiveServices::LiveServices(LiveServicesOptions options)
    : m_endpoints(std::move(options.endpoints)), m_clock(options.clock ? *options.clock : Clock::system()),
      m_defaults(options.defaults ? *options.defaults : UserDefaults::standard()),
      m_workspace(options.workspace ? *options.workspace : Workspace::system()),
      m_nowPlaying(options.nowPlaying ? *options.nowPlaying : NowPlayingSession::system()),
      m_session(std::make_unique<HttpClient>(RedirectPolicy::follow, m_clock)),
      m_spicyCache(std::make_unique<SpicySessionCache>()), m_lyricsCache(std::make_unique<LyricsSessionCache>())
{
    // Needed only to build the objects below, so these are locals, unlike the clock, defaults,
    // workspace and Now Playing session.
    SecureStore& store = options.secureStore ? *options.secureStore : SecureStore::system();
    ChildProcess& processes = options.processes ? *options.processes : ChildProcess::system();
    ScriptRunner& scripts = options.scripts ? *options.scripts : ScriptRunner::system();
    AppleEventTransport& appleEvents = options.appleEvents ? *options.appleEvents : AppleEventTransport::system();

    // Identity: the account, its stored login and the track resolvers.
    m_tokens = std::make_unique<SpotifyTokenStore>(m_defaults, store, m_endpoints);
    // The environment carries plain pointers, so the token store has to exist before the account
    // is made from it.
    SpotifyEnvironment spotify;
    spotify.endpoints = &m_endpoints;
    spotify.clock = &m_clock;
    spotify.tokenStore = m_tokens.get();
    spotify.opener = options.urlOpener;
    m_account = std::make_unique<SpotifyAccount>(spotify);
    m_catalog = std::make_unique<CrossServiceTrackResolver>(m_endpoints, m_clock);
    m_spotifastTracks = std::make_unique<SpotifastTrackResolver>(SpotifastTrackResolver::defaultHistoryPath(), m_clock);
    m_keys = std::make_unique<SpicyKeyStore>(m_defaults, store, m_endpoints);

    // The players: direct automation, the bridges, Now Playing and commands.
    m_automation = std::make_unique<NativePlayerAutomation>(appleEvents, m_clock);
    // Reads through the automation object created just before, so the two must keep this order.
    m_direct = std::make_unique<DirectPlayerSnapshot>(m_workspace, *m_automation, scripts);
    m_spotifast = std::make_unique<SpotifastBridge>(m_workspace, processes);
    NowPlayingSession* session = &m_nowPlaying;
    // The session is asked for its players on each call, so applications that come or go later are
    // seen. A player with no name or bundle identifier is still listed, with an empty string in
    // that place.
    m_kaset = std::make_unique<KasetBridge>(
        [session] {
            std::vector<KasetBridge::Application> applications;
            for (const NowPlayingPlayer& player : session->players()) {
                applications.push_back(
                    {player.displayName.value_or(QString()), player.bundleIdentifier.value_or(QString())});
            }
            return applications;
        },
        processes);
    m_system = std::make_unique<SystemMediaBridge>(m_nowPlaying, m_clock, processes);
    m_artworkAdapter = std::make_unique<MediaRemoteArtworkAdapter>(QCoreApplication::applicationDirPath(), processes);
    // Takes references to the system bridge and the adapter, so both must be created first.
    m_nowPlayingArtwork =
        std::make_unique<NowPlayingArtworkReader>(*m_system, *m_artworkAdapter, m_nowPlaying, m_clock);
    // Dereferences both bridges and the automation; made any earlier, it would be given null
    // pointers.
    m_commands = std::make_unique<PlayerCommandService>(*m_spotifast, *m_kaset, *m_automation, m_nowPlaying, scripts);

    AppArtworkResolver::Sources sources{
        AppArtworkResolver::musicArtworkFrom(*m_automation),
        AppArtworkResolver::nowPlayingFrom(*m_nowPlayingArtwork),
    };
    // Comes last because its sources are built from the automation and the Now Playing artwork
    // reader.
    m_artwork = std::make_unique<AppArtworkResolver>(m_endpoints, *m_session, m_clock, std::move(sources));
}

// Defined here because deleting through unique_ptr needs complete types, which the includes above
// supply.
LiveServices::~LiveServices() = default;

// Each call builds a new table over the same objects, so two tables share one account, one set of
// caches and one set of bridges.
PlayerServices LiveServices::services()
{
    using Player = PlayerServices::Player;
    using Command = PlayerServices::Command;
    PlayerServices s;

    // The lambdas capture copies of these pointers instead of `this`, so each one depends only on
    // the object it calls.
    DirectPlayerSnapshot* direct = m_direct.get();
    SpotifastBridge* spotifast = m_spotifast.get();
    KasetBridge* kaset = m_kaset.get();
    SystemMediaBridge* system = m_system.get();
    s.readDirect = [direct](Player player) { return direct->read(player); };
    s.readSpotifast = [spotifast] { return spotifast->readSnapshot(); };
    s.readKaset = [kaset] { return kaset->readSnapshot(); };
    s.readNowPlaying = [system] { return system->readSnapshot(); };
    s.nowPlayingMatches = [](const MusicSnapshot& report, const MusicSnapshot& nowPlaying) {
        return NowPlayingArtworkReader::matches(report, nowPlaying);
    };
    PlayerCommandService* commands = m_commands.get();
    // The snapshot arrives by value and is moved on, so the command works with the state at the
    // time of the request, even if the model's snapshot changes meanwhile.
    s.sendCommand = [commands](Command command, MusicSnapshot snapshot, std::optional<double> position) {
        return commands->send(command, std::move(snapshot), position);
    };

    SpotifyAccount* account = m_account.get();
    Clock* clock = &m_clock;
    s.accountMatchingID = [account](const MusicSnapshot& snapshot) { return account->matchingID(snapshot); };
    s.accountMatchingArtworkURL = [account](const MusicSnapshot& snapshot) {
        return account->matchingArtworkURL(snapshot);
    };
    s.accountMatchingArtists = [account](const MusicSnapshot& snapshot) { return account->matchingArtists(snapshot); };
    s.freshSpotifyArtworkURL = [account, clock](const MusicSnapshot& snapshot) -> std::optional<QUrl> {
        // The login and the current item are checked before current() is dereferenced below. The
        // negated comparison treats an age equal to the freshness limit, or one that is NaN, as
        // stale; a stale sample gives no URL rather than an old one.
        if (!account->connected() || !account->current()
            || !(clock->now() - account->sampled() < SpotifyAccount::freshness)) {
            return std::nullopt;
        }
        return account->current()->matchingArtworkURL(snapshot);
    };

    SpotifastTrackResolver* spotifastTracks = m_spotifastTracks.get();
    s.resolveSpotifastID = [spotifastTracks](MusicSnapshot snapshot) {
        return spotifastTracks->resolve(std::move(snapshot));
    };
    CrossServiceTrackResolver* catalog = m_catalog.get();
    // Decided once when the table is built and captured by value, so the choice between the
    // catalog and the empty answer stays fixed for that table.
    const bool hasBackend = Endpoints::isUsableBase(m_endpoints.lyricsBackend);
    s.invalidateCatalog = [catalog](const MusicSnapshot& snapshot) { catalog->invalidate(snapshot); };
    s.catalogCandidates = [catalog, hasBackend](MusicSnapshot snapshot) {
        // A build without the backend has no catalog to ask, which is not a
        // failure: the load then says the private connection is unavailable.
        return hasBackend ? catalog->candidates(std::move(snapshot)) : noCandidates();
    };

    // Copied into the lambda below, but the copy still points at the endpoints, clock and cache
    // owned or held here, so separate loads share one session cache.
    SpicyEnvironment spicy;
    spicy.endpoints = &m_endpoints;
    spicy.clock = &m_clock;
    spicy.cache = m_spicyCache.get();
    // The candidates, key and token are moved into the coroutine, which then owns them for as long
    // as it runs.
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
    // As with the other lookup, the environment is copied while its cache is shared, so a repeated
    // load can meet what an earlier one stored.
    s.lrclibLoad = [lrclib](MusicSnapshot snapshot, CancelToken token) {
        return LyricsService::load(std::move(snapshot), std::move(token), lrclib);
    };
    // The fallback is a function that makes a task, not a task already made, so its lookup need
    // not begin before choose() calls it.
    s.chooseLyrics = [](std::optional<SpicyLyricsResult> spicyResult,
                        std::function<QCoro::Task<LyricsTimeline>()> fallback, CancelToken token) {
        return TrackLyricsLoad::choose(std::move(spicyResult), std::move(fallback), std::move(token));
    };

    AppArtworkResolver* artwork = m_artwork.get();
    // The Spotify URL is optional and passed on as it is; the choice among sources is left to the
    // resolver.
    s.resolveArtwork = [artwork](MusicSnapshot snapshot, AppArtworkSource source, std::optional<QUrl> spotifyURL,
                                 CancelToken token) {
        return artwork->load(std::move(snapshot), source, std::move(spotifyURL), std::move(token));
    };
    return s;
}

PlayerServices engineServices(LiveServices& live, const Workspace& workspace)
{
    // Starts from the full table and assigns three more functions, so the services already set
    // keep their behaviour.
    PlayerServices services = live.services();
    SpotifyAccount* account = &live.account();
    // Only stores the start: the account is not started until the owner of the table calls this.
    services.startAccount = [account] { account->start(); };
    services.matchedApplication = [] { return MediaRemoteArtworkAdapter::matchedApplication(); };
    const Workspace* apps = &workspace;
    services.applicationURL = [apps](const QString& bundleIdentifier) {
        return apps->applicationURL(bundleIdentifier);
    };
    return services;
}

PlayerServices engineServices(LiveServices& live)
{
    // Takes the workspace from `live` itself, so a caller has only one object to supply.
    return engineServices(live, live.workspace());
}

} // namespace vt
