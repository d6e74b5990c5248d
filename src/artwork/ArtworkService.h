#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace vt {

// The catalog search reply; keys other than these are ignored.
struct AppleSearchResponse {
    struct Result {
        std::optional<QString> trackName;
        std::optional<QString> artistName;
        std::optional<QString> collectionName;
        std::optional<QUrl> artworkUrl100;
    };

    QList<Result> results;

    // Nothing when the body is no JSON object with a "results" list, or a
    // field has the wrong type.
    static std::optional<AppleSearchResponse> decode(const QByteArray& json);
};

// Finding a song's cover in the catalog search results.
namespace ArtworkService {

// Case- and accent-folded letters, marks and digits; everything else dropped.
QString normalized(const QString& text);

// The first result whose title and artist equal the song's after
// normalization, and whose album does too when the song has one. Nothing when
// the song's title or artist normalizes to empty.
std::optional<AppleSearchResponse::Result> matchingResult(const QList<AppleSearchResponse::Result>& results,
                                                          const QString& title, const QString& artist,
                                                          const QString& album);

// "/search" under the base with "term" (title, space, artist; fully
// percent-encoded), "entity" and "limit"; nothing for an unusable base.
std::optional<QUrl> searchURL(const QUrl& base, const QString& title, const QString& artist);

// The 1000-pixel cover for a result's 100-pixel address.
QUrl coverURL(const QUrl& artworkUrl100);

} // namespace ArtworkService

} // namespace vt
