#pragma once

#include <QString>

#include <optional>

namespace vt::SpotifyOAuth {

// 32 secure random bytes as unpadded base64url (43 characters). Throws
// SpicyLyricsError when the system gives no random bytes.
QString random();

// The S256 code challenge of a verifier: unpadded base64url of its SHA-256.
QString challenge(const QString& verifier);

// The authorization code of a callback request target, or nothing unless the
// target is the callback path with exactly one matching state, exactly one
// non-empty code and no error.
std::optional<QString> callbackCode(const QString& target, const QString& state);

} // namespace vt::SpotifyOAuth
