#pragma once

#include "core/MusicSnapshot.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace vt {

// A decoded currently-playing reply, and whether a player's report is the
// recording it names.
struct SpotifyPlayback {
    struct Track {
        struct Album {
            struct ArtworkImage {
                QUrl url;
                std::optional<qint64> width;
            };
            QString name;
            std::optional<std::vector<ArtworkImage>> images;
        };
        struct Artist {
            QString name;
        };
        std::optional<QString> id;
        QString name;
        double duration_ms = 0;
        std::vector<Artist> artists;
        Album album;
        std::optional<bool> is_local;
    };
    std::optional<Track> item;

    // Throws DecodingError.
    static SpotifyPlayback decode(const QByteArray& json);

    // The Spotify track identifier of a report that plays through Spotify:
    // the exact identifier, title and duration, or the play history's match.
    std::optional<QString> matchingID(const MusicSnapshot& snapshot) const;
    // The item's artists, trimmed and joined, for a matching report.
    std::optional<QString> matchingArtists(const MusicSnapshot& snapshot) const;
    // The widest https album image for a matching report (of that very track
    // when the report comes from Spotify itself).
    std::optional<QUrl> matchingArtworkURL(const MusicSnapshot& snapshot) const;
};

} // namespace vt
