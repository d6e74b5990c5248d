#pragma once

#include "SecureStore.h"

namespace vt {

// The Secret Service of the session bus (GNOME Keyring, KWallet), through
// libsecret. Items carry the attributes "service" and "account". Reads never
// unlock a collection; writes go to the default collection. When no Secret
// Service answers every call reports notAvailable: there is no fallback file.
// A call that finds libsecret's connection stale (the daemon restarted) runs
// once more on a fresh one.
class SecretServiceStore final : public SecureStore {
public:
    Lookup copyMatching(const SecureItemQuery& query) override;
    qint32 update(const SecureItemQuery& query, const QByteArray& data) override;
    qint32 add(const SecureItemQuery& query, const QByteArray& data, const QString& label) override;
    qint32 remove(const SecureItemQuery& query) override;
};

} // namespace vt
