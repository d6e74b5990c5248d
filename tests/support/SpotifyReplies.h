#pragma once

#include "core/MusicSnapshot.h"

#include <QByteArray>
#include <QString>

namespace vt::test {

// Spotify Web API replies and the player reports they answer, shared by the
// account's tests and the reply decoder's.

inline const QByteArray spotifyTrackId = "4uLU6hMCjMI75M1A2tKUQC";

// A currently-playing reply for a playing track: album images of several
// widths, one of them plain http, and two of the widest width.
inline QByteArray currentlyPlaying(const QByteArray& id = spotifyTrackId,
                                   const QByteArray& artists = "{\"name\":\"Ana\"},{\"name\":\"Ben\"}")
{
    return "{\"is_playing\":true,\"item\":{\"id\":\"" + id
        + "\",\"name\":\"Song\",\"duration_ms\":200000,\"is_local\":false,\"artists\":[" + artists
        + "],\"album\":{\"name\":\"Album\",\"images\":[{\"url\":\"https://i.example/300\","
          "\"width\":300},{\"url\":\"https://i.example/640\",\"width\":640},{\"url\":\"http://i.example/1000\","
          "\"width\":1000},{\"url\":\"https://i.example/640b\",\"width\":640},{\"url\":\"https://i.example/64\","
          "\"width\":64}]}}}";
}

// Spotify's own report of that track.
inline MusicSnapshot spotifyReport(const QString& title = QStringLiteral("Song"), double duration = 200.4)
{
    MusicSnapshot snapshot;
    snapshot.source = PlaybackSource::spotify;
    snapshot.trackID = QStringLiteral("spotify:track:") + QString::fromLatin1(spotifyTrackId);
    snapshot.title = title;
    snapshot.artist = QStringLiteral("Ana, Ben");
    snapshot.album = QStringLiteral("Album");
    snapshot.duration = duration;
    return snapshot;
}

} // namespace vt::test
