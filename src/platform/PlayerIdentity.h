#pragma once

#include <QString>

#include <optional>

namespace vt {

// How MPRIS players are known to the rest of the program: the identifiers it
// compares are the players' bundle identifiers on macOS.
namespace PlayerIdentity {

// The identifiers of the players the program knows by name.
inline const QString spotify = QStringLiteral("com.spotify.client");
inline const QString music = QStringLiteral("com.apple.Music");
inline const QString kaset = QStringLiteral("com.sertacozercan.Kaset");
// Spotifast has no bundle of its own: its reports carry this mark, and its
// application is known by the second identifier.
inline const QString spotifastMark = QStringLiteral("spotifast.local-ipc");
inline const QString spotifastApplication = QStringLiteral("rocks.spotifast.Spotifast");

// The bundle identifier for an MPRIS desktop entry: a known player's own
// identifier ("spotify" is "com.spotify.client"), else the entry unchanged;
// none for an empty entry.
std::optional<QString> bundleIdentifier(const QString& desktopEntry);

// The content item identifier for a track id (mpris:trackid) of the player
// with `bundleIdentifier`. Spotify's track paths become its track URIs, so the
// Spotify helpers recognise them; the NoTrack path and an empty id give none.
std::optional<QString> contentItemIdentifier(const std::optional<QString>& bundleIdentifier, const QString& trackID);

} // namespace PlayerIdentity

} // namespace vt
