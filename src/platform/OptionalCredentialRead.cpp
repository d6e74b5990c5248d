/*
 * Looks an item up and turns every status but success into nothing, so callers cannot tell the
 * reasons apart.
 */
#include "OptionalCredentialRead.h"

namespace vt::OptionalCredentialRead {

std::optional<QByteArray> data(const SecureItemQuery& query, SecureStore& store)
{
    SecureStore::Lookup lookup = store.copyMatching(query);
    if (lookup.status != SecureStore::success) {
        return std::nullopt;
    }
    return std::move(lookup.data);
}

} // namespace vt::OptionalCredentialRead
