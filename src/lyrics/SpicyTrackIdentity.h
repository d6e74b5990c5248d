#pragma once

#include "core/Endpoints.h"
#include "core/MusicSnapshot.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace vt::SpicyLyricsService {

// Spotify track identity. Pure functions, safe on any thread.

// The bare 22-character identifier of a bare identifier, a track URI or a
// track link; nothing for anything else. Nothing is trimmed.
std::optional<QString> trackID(const QString& text, const Endpoints& endpoints = Endpoints::shipped());

// The identifier a report carries by itself: Spotify desktop's track URI, or a
// Now Playing report of the Spotify application that holds a URI or link.
std::optional<QString> nativeSpotifyID(const MusicSnapshot& snapshot,
                                       const Endpoints& endpoints = Endpoints::shipped());

// Title, artist, album and the duration rounded to whole seconds (halves away
// from zero), joined by U+001F. A duration that is not finite or does not fit
// 64 bits counts as 0.
QString recordingKey(const MusicSnapshot& snapshot);

// The base of the public lyrics backend (its path ends in "/v1/public"); empty
// while the backend is not configured.
QUrl publicBackendURL(const Endpoints& endpoints = Endpoints::shipped());

// Where a private backend would be; a reserved name that never resolves.
QUrl privateBackendURL();

} // namespace vt::SpicyLyricsService
