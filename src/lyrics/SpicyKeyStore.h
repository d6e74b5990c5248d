#pragma once

#include "core/Endpoints.h"
#include "core/UserDefaults.h"
#include "platform/SecureStore.h"

#include <QString>

#include <optional>

namespace vt {

// The user's Spicy Lyrics publishable key: the key itself in the secure store,
// and in the settings only whether one was saved, so that a read touches the
// store only when a key is known to be there. Every operation may block while
// the store answers: call them off the main thread.
class SpicyKeyStore {
public:
    SpicyKeyStore(UserDefaults& defaults, SecureStore& store, const Endpoints& endpoints);

    // Over the standard settings, the system store and the shipped endpoints.
    static SpicyKeyStore& standard();

    static const SecureItemQuery item;
    static const QString savedFlagKey;

    // Throws SpicyLyricsError. The key is taken as given, not trimmed.
    void save(const QString& key) const;
    // Throws SpicyLyricsError. Removing when nothing is stored succeeds.
    void remove() const;
    // Never throws; nothing when no key was saved or it cannot be read.
    std::optional<QString> read() const;

    // What save() accepts: the publishable-key prefix, then visible ASCII only.
    bool isAcceptable(const QString& key) const;

private:
    UserDefaults& m_defaults;
    SecureStore& m_store;
    const Endpoints& m_endpoints;
};

} // namespace vt
