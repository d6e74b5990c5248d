#pragma once

#include "core/MusicSnapshot.h"

namespace vt::bench {

// The song a fake Kaset reader reports on every pass of the model benchmarks.
inline MusicSnapshot kasetSong()
{
    MusicSnapshot song{.source = PlaybackSource::system,
                       .trackID = QStringLiteral("com.kaset:Song"),
                       .title = QStringLiteral("Song"),
                       .artist = QStringLiteral("Artist"),
                       .album = QStringLiteral("Album"),
                       .duration = 200,
                       .position = 5,
                       .isPlaying = true};
    song.sourceBundleIdentifier = QStringLiteral("com.kaset");
    return song;
}

} // namespace vt::bench
