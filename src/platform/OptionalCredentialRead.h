#pragma once

#include "SecureStore.h"

#include <QByteArray>

#include <optional>

namespace vt {

// A read made without the user asking for anything: it never prompts, and a
// missing item, a locked store and every failure all read as nothing.
namespace OptionalCredentialRead {

// Blocks while the store answers; call it off the main thread.
std::optional<QByteArray> data(const SecureItemQuery& query, SecureStore& store = SecureStore::system());

} // namespace OptionalCredentialRead

} // namespace vt
