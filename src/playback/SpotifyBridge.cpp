/*
 * Supplies the Spotify side of the script bridge: the AppleScript that asks for the current track,
 * and the conversion of its answer into a snapshot. The script returns one flat list and report()
 * reads it by position, counted from 1, so the order in the return statement and the indexes in
 * report() must change together.
 */
#include "SpotifyBridge.h"

#include "platform/PlayerIdentity.h"

#include <QStringList>
#include <QUrl>

namespace vt {

using BridgeScript::flagOf;
using BridgeScript::numberOf;
using BridgeScript::textOf;

namespace {

// Spotify reports some durations in milliseconds; no song lasts ten hours.
constexpr double millisecondThreshold = 36000;

// Text without a scheme is refused too: "cover.jpg" parses as a valid URL but is relative, so it
// yields none.
std::optional<QUrl> urlOf(const std::optional<QString>& text)
{
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        return std::nullopt;
    }
    return url;
}

} // namespace

QString SpotifyScriptPlayer::bundleIdentifier()
{
    return PlayerIdentity::spotify;
}

QString SpotifyScriptPlayer::script()
{
    QStringList lines{QStringLiteral("tell application \"Spotify\"")};
    // The stopped check comes before the track is touched, and its empty list is what ScriptBridge
    // takes for no current track. The last two literals have no comma between them and form a
    // single return statement.
    for (const char* statement : {
             "if player state is stopped then return {}",
             "set currentItem to current track",
             "set itemID to id of currentItem as text",
             "set itemTitle to name of currentItem as text",
             "set itemArtist to artist of currentItem as text",
             "set itemAlbum to album of currentItem as text",
             "set itemDuration to duration of currentItem as real",
             "set itemPosition to player position as real",
             "set itemArtwork to artwork url of currentItem as text",
             "set playingNow to player state is playing",
             "set shuffleNow to shuffling",
             "set repeatNow to repeating",
             "return {itemID, itemTitle, itemArtist, itemAlbum, itemDuration, itemPosition, playingNow, "
             "itemArtwork, shuffleNow, repeatNow}",
         }) {
        lines << QStringLiteral("    ") + QLatin1StringView(statement);
    }
    lines << QStringLiteral("end tell");
    return lines.join(u'\n');
}

MusicSnapshot SpotifyScriptPlayer::report(const AppleEventDescriptor& items, const QString& title)
{
    const auto identifier = textOf(items, 1);

    MusicSnapshot report;
    report.source = PlaybackSource::spotify;
    // Without an identifier the title stands in, so "Intro" becomes "spotify:Intro".
    report.trackID = identifier ? *identifier : QStringLiteral("spotify:") + title;
    report.title = title;
    report.artist = textOf(items, 3).value_or(QStringLiteral("Unknown artist"));
    report.album = textOf(items, 4).value_or(QString());
    report.duration = numberOf(items, 5);
    // A duration of 215000 is divided to 215, while 215 is already below the threshold and stays.
    // A missing duration reads as 0.
    if (report.duration > millisecondThreshold) {
        report.duration /= 1000;
    }
    report.position = numberOf(items, 6);
    report.isPlaying = flagOf(items, 7);
    report.artworkURL = urlOf(textOf(items, 8));
    report.shuffleEnabled = flagOf(items, 9);
    report.repeatEnabled = flagOf(items, 10);
    report.supportsShuffle = true;
    report.supportsRepeat = true;
    // The script returns repeat as a single flag, which cannot tell one track from the whole list.
    report.repeatOne = false;
    return report;
}

} // namespace vt
