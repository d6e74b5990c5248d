/*
 * Maps playback sources and provider choices to the names people read, taking the system entry
 * from PlatformWording because it differs by platform.
 */
#include "MusicSnapshot.h"

#include "PlatformWording.h"

namespace vt {

QString title(PlaybackSource source)
{
    switch (source) {
    case PlaybackSource::appleMusic:
        return QStringLiteral("Apple Music");
    case PlaybackSource::spotify:
        return QStringLiteral("Spotify");
    case PlaybackSource::system:
        return PlatformWording::systemNowPlaying();
    }
    // Reached only by a value outside the enum. With no default case, compilers can warn when a
    // new enumerator lacks a name.
    return {};
}

QString title(MusicProviderChoice choice)
{
    switch (choice) {
    case MusicProviderChoice::automatic:
        return QStringLiteral("Automatic");
    case MusicProviderChoice::appleMusic:
        return QStringLiteral("Apple Music");
    case MusicProviderChoice::spotify:
        return QStringLiteral("Spotify");
    case MusicProviderChoice::system:
        return PlatformWording::systemNowPlaying();
    }
    return {};
}

} // namespace vt
