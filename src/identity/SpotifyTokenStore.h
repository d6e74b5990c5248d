#pragma once

#include "core/Endpoints.h"
#include "core/UserDefaults.h"
#include "platform/SecureStore.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vt {

// The stored Spotify login: its JSON in the secure store under the client
// identifier, and in the settings only whether one was saved, so start-up
// touches the store only when a login is known to be there. Every operation
// may block while the store answers: call them off the main thread.
class SpotifyTokenStore {
public:
    SpotifyTokenStore(UserDefaults& defaults, SecureStore& store, const Endpoints& endpoints);

    // Over the standard settings, the system store and the shipped endpoints.
    static SpotifyTokenStore& standard();

    static const QString service;
    static const QString savedFlagKey;

    SecureItemQuery query() const;

    // Throws SpicyLyricsError.
    void save(const QByteArray& json) const;
    // Throws SpicyLyricsError. Removing when nothing is stored succeeds.
    void remove() const;
    // The start-up reader: nothing unless a login was saved and the store
    // hands it over without asking the user.
    std::optional<QByteArray> read() const;

private:
    UserDefaults& m_defaults;
    SecureStore& m_store;
    const Endpoints& m_endpoints;
};

} // namespace vt
