#pragma once

#include "PlayerServices.h"

#include "core/Endpoints.h"

#include <memory>

namespace vt {

class AppArtworkResolver;
class Clock;
class CrossServiceTrackResolver;
class HttpClient;
class LyricsSessionCache;
class SpicySessionCache;
class SecureStore;
class SpicyKeyStore;
class SpotifyAccount;
class UserDefaults;

struct LiveServicesOptions {
    Endpoints endpoints = Endpoints::shipped();
    Clock* clock = nullptr;              // the system clock when null
    UserDefaults* defaults = nullptr;    // the standard settings when null
    SecureStore* secureStore = nullptr;  // the system's secure store when null
};

// The engine the player model runs on in the application: the player
// bridges, the Spotify account, the track resolvers, the lyrics clients and
// the artwork resolver, bound into PlayerServices. Lives as long as the model.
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

private:
    Endpoints m_endpoints;
    Clock& m_clock;
    UserDefaults& m_defaults;
    std::unique_ptr<HttpClient> m_session;
    // The session's lyrics caches belong to the engine, not to the process.
    std::unique_ptr<SpicySessionCache> m_spicyCache;
    std::unique_ptr<LyricsSessionCache> m_lyricsCache;
    std::unique_ptr<SpotifyAccount> m_account;
    std::unique_ptr<CrossServiceTrackResolver> m_catalog;
    std::unique_ptr<SpicyKeyStore> m_keys;
    std::unique_ptr<AppArtworkResolver> m_artwork;
};

} // namespace vt
