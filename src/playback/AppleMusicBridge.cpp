/*
 * Writes an AppleScript that gathers the current track and the player's state in one run, and
 * turns the list it returns into a MusicSnapshot. The two halves are tied by position alone: the
 * return line of script() fixes the order of twelve items, and report() reads them by index from
 * 1. A change to one has to be matched in the other.
 */
#include "AppleMusicBridge.h"

#include "platform/PlayerIdentity.h"

#include <QStringList>

namespace vt {

using BridgeScript::flagOf;
using BridgeScript::numberOf;
using BridgeScript::textOf;

QString MusicScriptPlayer::bundleIdentifier()
{
    return PlayerIdentity::music;
}

QString MusicScriptPlayer::script()
{
    // A stopped player returns an empty list before the script asks for the current track.
    QStringList lines{
        QStringLiteral("tell application \"Music\""),
        QStringLiteral("    if player state is stopped then return {}"),
        QStringLiteral("    set currentItem to current track"),
    };
    // The return line uses all these variables, so each needs a value even when its statement
    // below fails.
    for (const char* name : {"itemID", "itemTitle", "itemArtist", "itemAlbum", "itemLyrics", "itemComposer"}) {
        lines << QStringLiteral("    set %1 to \"\"").arg(QLatin1StringView(name));
    }
    lines << QStringLiteral("    set itemDuration to 0") << QStringLiteral("    set itemPosition to 0");
    // A property the track lacks keeps its default.
    for (const char* statement : {
             "set itemID to persistent ID of currentItem as text",
             "set itemTitle to name of currentItem as text",
             "set itemArtist to artist of currentItem as text",
             "set itemAlbum to album of currentItem as text",
             "set itemDuration to duration of currentItem as real",
             "set itemPosition to player position as real",
             "set itemLyrics to lyrics of currentItem as text",
             "set itemComposer to composer of currentItem as text",
         }) {
        // Each statement has its own try block, so one that fails does not skip those after it.
        lines << QStringLiteral("    try") << QStringLiteral("        ") + QLatin1StringView(statement)
              << QStringLiteral("    end try");
    }
    // These are outside any try block, so an error here ends the script. With repeat set to one,
    // repeatNow and repeatOneNow are both true; with repeat all, only repeatNow is.
    lines << QStringLiteral("    set playingNow to player state is playing")
          << QStringLiteral("    set shuffleNow to shuffle enabled")
          << QStringLiteral("    set repeatNow to song repeat is not off")
          << QStringLiteral("    set repeatOneNow to song repeat is one")
          << QStringLiteral("    return {itemID, itemTitle, itemArtist, itemAlbum, itemDuration, itemPosition, "
                            "playingNow, itemLyrics, itemComposer, shuffleNow, repeatNow, repeatOneNow}")
          << QStringLiteral("end tell");
    return lines.join(u'\n');
}

MusicSnapshot MusicScriptPlayer::report(const AppleEventDescriptor& items, const QString& title)
{
    const QString identifier = textOf(items, 1).value_or(QString());

    MusicSnapshot report;
    report.source = PlaybackSource::appleMusic;
    // A track without a persistent ID is identified by its title, which the caller passes in; item
    // 2 of the list is not read here.
    report.trackID = identifier.isEmpty() ? title : identifier;
    report.title = title;
    report.artist = textOf(items, 3).value_or(QStringLiteral("Unknown artist"));
    report.album = textOf(items, 4).value_or(QString());
    report.duration = numberOf(items, 5);
    report.position = numberOf(items, 6);
    report.isPlaying = flagOf(items, 7);
    report.staticLyrics = textOf(items, 8).value_or(QString());
    // Kept optional, so a missing composer stays distinct from an empty text.
    report.composerCredits = textOf(items, 9);
    report.shuffleEnabled = flagOf(items, 10);
    report.repeatEnabled = flagOf(items, 11);
    report.repeatOne = flagOf(items, 12);
    report.supportsShuffle = true;
    report.supportsRepeat = true;
    return report;
}

} // namespace vt
