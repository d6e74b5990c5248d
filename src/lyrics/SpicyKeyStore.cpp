/*
 * Keeps one publishable key in the platform's secure store and a flag in the user defaults that
 * says whether a key was saved. save() and remove() change the store first and the flag only after
 * that succeeded, and both throw a SpicyLyricsError on failure. read() looks at the flag first, so
 * the secure store is not touched when no key was saved.
 */
#include "SpicyKeyStore.h"

#include "SpicyLyricsError.h"

#include "core/PlatformWording.h"
#include "platform/OptionalCredentialRead.h"

#include <QStringDecoder>

#include <algorithm>

namespace vt {

const SecureItemQuery SpicyKeyStore::item{QStringLiteral("lgz.tbsqievtc.hysve.tstovb.z5"),
                                          QStringLiteral("publishable-key")};
const QString SpicyKeyStore::savedFlagKey = QStringLiteral("publicSpicyKeySaved.v1");

SpicyKeyStore::SpicyKeyStore(UserDefaults& defaults, SecureStore& store, const Endpoints& endpoints)
    : m_defaults(defaults), m_store(store), m_endpoints(endpoints)
{
}

SpicyKeyStore& SpicyKeyStore::standard()
{
    static SpicyKeyStore store(UserDefaults::standard(), SecureStore::system(), Endpoints::shipped());
    return store;
}

// With no prefix configured, every key is refused, and save() then words its message without one.
bool SpicyKeyStore::isAcceptable(const QString& key) const
{
    const QString& prefix = m_endpoints.spicyKeyPrefix;
    // The key goes into an Authorization header, so nothing but visible ASCII:
    // that also keeps out white space of every kind.
    return !prefix.isEmpty() && key.startsWith(prefix)
        && std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() >= 0x21 && c.unicode() <= 0x7E; });
}

void SpicyKeyStore::save(const QString& key) const
{
    if (!isAcceptable(key)) {
        const QString& prefix = m_endpoints.spicyKeyPrefix;
        throw SpicyLyricsError::message(prefix.isEmpty()
                                            ? QStringLiteral("Use a Spicy Lyrics publishable key, not a secret key.")
                                            : QStringLiteral("Use a Spicy Lyrics publishable key that begins with ")
                                                + prefix + QStringLiteral(", not a secret key."));
    }
    const QByteArray data = key.toUtf8();
    qint32 status = m_store.update(item, data);
    // Updating comes first so that an existing item is replaced; only a missing one is added.
    if (status == SecureStore::itemNotFound) {
        status = m_store.add(item, data, QStringLiteral("Versetide Spicy Lyrics key"));
    }
    if (status != SecureStore::success) {
        throw SpicyLyricsError::message(PlatformWording::spicyKeySaveFailed().arg(status));
    }
    m_defaults.set(savedFlagKey, true);
}

void SpicyKeyStore::remove() const
{
    const qint32 status = m_store.remove(item);
    // A missing item counts as removed, so removing twice is no error. Any other failure throws
    // with the flag still set, and read() goes on looking for the key.
    if (status != SecureStore::success && status != SecureStore::itemNotFound) {
        throw SpicyLyricsError::message(PlatformWording::spicyKeyRemoveFailed().arg(status));
    }
    m_defaults.set(savedFlagKey, false);
}

std::optional<QString> SpicyKeyStore::read() const
{
    if (!m_defaults.boolean(savedFlagKey)) {
        return std::nullopt;
    }
    const std::optional<QByteArray> data = OptionalCredentialRead::data(item, m_store);
    if (!data) {
        return std::nullopt;
    }
    // Stateless makes a sequence cut off at the end of the data an error instead of holding it
    // back for a later call. Decoding happens on conversion to QString, so hasError() is
    // meaningful only after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString key = decoder.decode(*data);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return key;
}

} // namespace vt
