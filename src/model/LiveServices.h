#pragma once

#include "PlayerServices.h"

#include "core/Endpoints.h"

#include <memory>

namespace vt {

class AppArtworkResolver;
class AppleEventTransport;
class ChildProcess;
class Clock;
class CrossServiceTrackResolver;
class DirectPlayerSnapshot;
class HttpClient;
class KasetBridge;
class LyricsSessionCache;
class MediaRemoteArtworkAdapter;
class NativePlayerAutomation;
class NowPlayingArtworkReader;
class NowPlayingSession;
class PlayerCommandService;
class ScriptRunner;
class SecureStore;
class SpicyKeyStore;
class SpicySessionCache;
class SpotifastBridge;
class SpotifastTrackResolver;
class SpotifyAccount;
class SpotifyTokenStore;
class SystemMediaBridge;
class UrlOpener;
class UserDefaults;
class Workspace;

// The platform layers the engine runs over; each is the system's own when
// null.
struct LiveServicesOptions {
    Endpoints endpoints = Endpoints::shipped();
    Clock* clock = nullptr;
    UserDefaults* defaults = nullptr;
    SecureStore* secureStore = nullptr;
    Workspace* workspace = nullptr;
    NowPlayingSession* nowPlaying = nullptr;
    ChildProcess* processes = nullptr;
    ScriptRunner* scripts = nullptr;
    AppleEventTransport* appleEvents = nullptr;
    UrlOpener* urlOpener = nullptr;
};

// The engine the player model runs on in the application, and the one place
// it is wired: the player bridges and the command service, the Spotify
// account, the track resolvers, the lyrics clients and their caches and the
// artwork resolver, all owned here over the platform layers and bound into
// PlayerServices. Lives as long as the model.
class LiveServices {
public:
    explicit LiveServices(LiveServicesOptions options = {});
    ~LiveServices();

    LiveServices(const LiveServices&) = delete;
    LiveServices& operator=(const LiveServices&) = delete;

    // Bound to this object, which must outlive every model that uses them.
    PlayerServices services();

    SpotifyAccount& account() { return *m_account; }
    const Endpoints& endpoints() const { return m_endpoints; }
    // For the windows that ask the same players.
    NativePlayerAutomation& automation() { return *m_automation; }
    Workspace& workspace() { return m_workspace; }

private:
    Endpoints m_endpoints;
    Clock& m_clock;
    UserDefaults& m_defaults;
    Workspace& m_workspace;
    NowPlayingSession& m_nowPlaying;
    std::unique_ptr<HttpClient> m_session;
    // The session's lyrics caches belong to the engine, not to the process.
    std::unique_ptr<SpicySessionCache> m_spicyCache;
    std::unique_ptr<LyricsSessionCache> m_lyricsCache;
    std::unique_ptr<SpotifyTokenStore> m_tokens;
    std::unique_ptr<SpotifyAccount> m_account;
    std::unique_ptr<CrossServiceTrackResolver> m_catalog;
    std::unique_ptr<SpotifastTrackResolver> m_spotifastTracks;
    std::unique_ptr<SpicyKeyStore> m_keys;
    std::unique_ptr<NativePlayerAutomation> m_automation;
    std::unique_ptr<DirectPlayerSnapshot> m_direct;
    std::unique_ptr<SpotifastBridge> m_spotifast;
    std::unique_ptr<KasetBridge> m_kaset;
    std::unique_ptr<SystemMediaBridge> m_system;
    std::unique_ptr<MediaRemoteArtworkAdapter> m_artworkAdapter;
    std::unique_ptr<NowPlayingArtworkReader> m_nowPlayingArtwork;
    std::unique_ptr<PlayerCommandService> m_commands;
    std::unique_ptr<AppArtworkResolver> m_artwork;
};

} // namespace vt
