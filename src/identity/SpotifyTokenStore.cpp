/*
 * Keeps the Spotify login in the secure store, with a flag in the settings that tells whether to
 * look for it. save() and remove() change the store first and the flag only after that has worked,
 * so a failed call leaves the flag as it was.
 */
#include "SpotifyTokenStore.h"

#include "core/PlatformWording.h"
#include "lyrics/SpicyLyricsError.h"
#include "platform/OptionalCredentialRead.h"

namespace vt {

// Existing logins are found by this name and the flag below; changing either leaves them unread.
const QString SpotifyTokenStore::service = QStringLiteral("app.versetide.spotify.public.v1");
const QString SpotifyTokenStore::savedFlagKey = QStringLiteral("publicSpotifyTokenSaved.v1");

SpotifyTokenStore::SpotifyTokenStore(UserDefaults& defaults, SecureStore& store, const Endpoints& endpoints)
    : m_defaults(defaults), m_store(store), m_endpoints(endpoints)
{
}

SpotifyTokenStore& SpotifyTokenStore::standard()
{
    static SpotifyTokenStore store(UserDefaults::standard(), SecureStore::system(), Endpoints::shipped());
    return store;
}

SecureItemQuery SpotifyTokenStore::query() const
{
    // The client identifier is part of the key, so another client does not find this login.
    return {service, m_endpoints.spotifyClientId};
}

void SpotifyTokenStore::save(const QByteArray& json) const
{
    // Updating first replaces an existing login in place; only a missing item is added.
    qint32 status = m_store.update(query(), json);
    if (status == SecureStore::itemNotFound) {
        status = m_store.add(query(), json, QStringLiteral("Versetide Spotify login"));
    }
    if (status != SecureStore::success) {
        throw SpicyLyricsError::message(PlatformWording::spotifyLoginStoreFailed());
    }
    m_defaults.set(savedFlagKey, true);
}

void SpotifyTokenStore::remove() const
{
    const qint32 status = m_store.remove(query());
    if (status != SecureStore::success && status != SecureStore::itemNotFound) {
        throw SpicyLyricsError::message(PlatformWording::spotifyLoginRemoveFailed());
    }
    m_defaults.set(savedFlagKey, false);
}

std::optional<QByteArray> SpotifyTokenStore::read() const
{
    if (!m_defaults.boolean(savedFlagKey)) {
        return std::nullopt;
    }
    return OptionalCredentialRead::data(query(), m_store);
}

} // namespace vt
