/*
 * Decodes a currently-playing reply and decides whether it describes the same recording as a
 * player's snapshot. matchingID() is the gate: the artist and artwork lookups call it first and
 * give nothing when it does. Decoding is strict, so one malformed artist or image rejects the
 * whole reply, while a reply without an item decodes to an empty playback that matches nothing.
 */
#include "SpotifyPlayback.h"

#include "SpotifastTrackResolver.h"
#include "SpotifyWeb.h"

#include "lyrics/SpicyLyricsService.h"
#include "platform/PlayerIdentity.h"

#include <QJsonArray>
#include <QStringList>

#include <cmath>

namespace vt {

using SpotifyWeb::required;
using SpotifyWeb::requiredObject;
using SpotifyWeb::requireUsable;

namespace {

// A system-wide source counts only when its bundle identifier is Spotify's, because that source
// can report other players too.
bool playsSpotify(const MusicSnapshot& snapshot)
{
    return snapshot.sourceBundleIdentifier == PlayerIdentity::spotifastMark
        || snapshot.source == PlaybackSource::spotify
        || (snapshot.source == PlaybackSource::system && snapshot.sourceBundleIdentifier == PlayerIdentity::spotify);
}

} // namespace

SpotifyPlayback SpotifyPlayback::decode(const QByteArray& json)
{
    JsonFields root(SpotifyWeb::parseObject(json));
    SpotifyPlayback playback;
    const std::optional<QJsonObject> itemObject = root.object("item");
    // Checked before the early return, so that a reply without an item is covered as well.
    requireUsable(root);
    if (!itemObject) {
        return playback;
    }
    JsonFields item(*itemObject);
    Track track;
    track.id = item.text("id");
    track.name = required(item.text("name"));
    track.duration_ms = required(item.number("duration_ms"));
    for (const QJsonValue& artist : required(item.array("artists"))) {
        track.artists.push_back({required(JsonFields(requiredObject(artist)).text("name"))});
    }
    JsonFields album(required(item.object("album")));
    track.album.name = required(album.text("name"));
    if (const std::optional<QJsonArray> images = album.array("images")) {
        std::vector<Track::Album::ArtworkImage> list;
        for (const QJsonValue& imageValue : *images) {
            JsonFields image(requiredObject(imageValue));
            const QUrl url(required(image.text("url")), QUrl::StrictMode);
            if (!url.isValid() || url.isEmpty()) {
                throw DecodingError();
            }
            std::optional<qint64> width;
            if (const std::optional<double> number = image.number("width")) {
                // A width must be a whole number, so 640.5 rejects the reply. Up to 9.0e15 a
                // double holds whole numbers exactly, which makes the cast below lossless.
                if (!std::isfinite(*number) || std::trunc(*number) != *number || std::abs(*number) > 9.0e15) {
                    throw DecodingError();
                }
                width = qint64(*number);
            }
            requireUsable(image);
            list.push_back({url, width});
        }
        track.album.images = std::move(list);
    }
    requireUsable(album);
    if (const std::optional<bool> local = item.boolean("is_local")) {
        track.is_local = *local;
    }
    requireUsable(item);
    playback.item = std::move(track);
    return playback;
}

std::optional<QString> SpotifyPlayback::matchingID(const MusicSnapshot& snapshot) const
{
    if (!playsSpotify(snapshot) || !item || item->is_local.value_or(false) || !item->id) {
        return std::nullopt;
    }
    const QString& id = *item->id;
    // The identifier must come back from trackID() unchanged; one that is altered or not
    // recognised is refused before it is used in a URI.
    if (SpicyLyricsService::trackID(id) != id) {
        return std::nullopt;
    }
    // The short path needs the same identifier, the exact title and durations within one second:
    // 201500 ms fits 200.6 s (0.9 apart) but not 200 s (1.5 apart). Failing it is not a refusal,
    // as the resolver below still gets to compare.
    const auto native = SpicyLyricsService::nativeSpotifyID(snapshot);
    if (native == id && snapshot.title == item->name && std::isfinite(snapshot.duration)
        && std::isfinite(item->duration_ms) && std::abs(item->duration_ms / 1000.0 - snapshot.duration) <= 1.0) {
        return id;
    }
    // The reply is recast as a single resolver entry, so the resolver's own matching rules decide
    // whether it fits the snapshot.
    SpotifastTrackResolver::Entry entry;
    entry.track.uri = QStringLiteral("spotify:track:") + id;
    entry.track.name = item->name;
    entry.track.duration_ms = item->duration_ms;
    for (const auto& artist : item->artists) {
        entry.track.artists.push_back({artist.name});
    }
    entry.track.album.name = item->album.name;
    return SpotifastTrackResolver::match(snapshot, {entry});
}

std::optional<QString> SpotifyPlayback::matchingArtists(const MusicSnapshot& snapshot) const
{
    // A match implies that item is set, so it is dereferenced below without another check.
    if (!matchingID(snapshot)) {
        return std::nullopt;
    }
    QStringList names;
    for (const auto& artist : item->artists) {
        // Blank names are left out so that they add no stray separators: "A", " " and "B" give "A,
        // B".
        const QString name = artist.name.trimmed();
        if (!name.isEmpty()) {
            names.append(name);
        }
    }
    if (names.isEmpty()) {
        return std::nullopt;
    }
    return names.join(QLatin1String(", "));
}

std::optional<QUrl> SpotifyPlayback::matchingArtworkURL(const MusicSnapshot& snapshot) const
{
    const auto id = matchingID(snapshot);
    if (!id) {
        return std::nullopt;
    }
    // Stricter than matchingID() for the Spotify source: the snapshot's own track identifier must
    // agree too. Artist text may therefore be given where artwork is withheld.
    if (snapshot.source == PlaybackSource::spotify && SpicyLyricsService::trackID(snapshot.trackID) != *id) {
        return std::nullopt;
    }
    if (!item->album.images) {
        return std::nullopt;
    }
    const Track::Album::ArtworkImage* widest = nullptr;
    for (const auto& image : *item->album.images) {
        if (image.url.scheme() != QLatin1String("https")) {
            continue;
        }
        // A missing width counts as 0 and ties keep the earlier image. Widths of none, 300 and 640
        // give the 640 one; with no widths at all, the first https image is used.
        if (!widest || image.width.value_or(0) > widest->width.value_or(0)) {
            widest = &image;
        }
    }
    if (!widest) {
        return std::nullopt;
    }
    return widest->url;
}

} // namespace vt
