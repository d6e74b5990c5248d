/*
 * Decides which player's report to show, whether a command can be carried out on it, and which
 * arguments express that command for spotifast. The functions keep no state: the earlier choice
 * comes in as `previous`, and select() uses bundleIdentifier() to recognise one player reported
 * twice.
 */
#include "PlaybackRouting.h"

#include "platform/PlayerIdentity.h"

#include <charconv>
#include <cmath>

namespace vt {

namespace {

// The shortest decimal text that reads back as the same double, always with
// a fractional part ("12.0").
QString decimalText(double value)
{
    // Fixed notation can be long: the largest double has 309 digits and the tiniest need about 326
    // characters, so 400 is enough and the error code needs no check.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // A whole number such as 12 comes out as "12" and becomes "12.0", while 12.5 is left alone.
    if (!text.contains(u'.')) {
        text += QStringLiteral(".0");
    }
    return text;
}

} // namespace

std::optional<QString> PlaybackRouting::bundleIdentifier(const MusicSnapshot& report)
{
    // An identifier carried by the report wins over the fixed one for its source.
    if (report.sourceBundleIdentifier) {
        return report.sourceBundleIdentifier;
    }
    switch (report.source) {
    case PlaybackSource::spotify:
        return PlayerIdentity::spotify;
    case PlaybackSource::appleMusic:
        return PlayerIdentity::music;
    case PlaybackSource::system:
        return std::nullopt;
    }
    return std::nullopt;
}

// Preference runs from the first playing report, through the player chosen before, to the first
// one left, so the caller's order breaks ties. The pointers refer into `reports` and the result is
// a copy.
std::optional<MusicSnapshot> PlaybackRouting::select(const std::vector<std::optional<MusicSnapshot>>& reports,
                                                     const std::optional<MusicSnapshot>& previous)
{
    std::vector<const MusicSnapshot*> present;
    for (const auto& report : reports) {
        if (report) {
            present.push_back(&*report);
        }
    }
    // A system report of a player that also answered directly is the same song twice.
    std::vector<const MusicSnapshot*> remaining;
    for (const MusicSnapshot* report : present) {
        bool duplicate = false;
        if (report->source == PlaybackSource::system && report->sourceBundleIdentifier) {
            for (const MusicSnapshot* other : present) {
                // The direct report wins even when it is paused and the system's says playing. Its
                // identifier goes through bundleIdentifier() because it may carry none of its own.
                if (other->source != PlaybackSource::system
                    && bundleIdentifier(*other) == report->sourceBundleIdentifier) {
                    duplicate = true;
                    break;
                }
            }
        }
        if (!duplicate) {
            remaining.push_back(report);
        }
    }
    for (const MusicSnapshot* report : remaining) {
        if (report->isPlaying) {
            return *report;
        }
    }
    if (previous) {
        // A paused player stays selected rather than jumping to another paused one.
        for (const MusicSnapshot* report : remaining) {
            // Compares the player, not the title, so a paused player stays selected after its
            // track changes.
            if (report->source == previous->source
                && report->sourceBundleIdentifier == previous->sourceBundleIdentifier) {
                return *report;
            }
        }
    }
    if (!remaining.empty()) {
        return *remaining.front();
    }
    return std::nullopt;
}

std::optional<MusicSnapshot> PlaybackRouting::selectedPlayerFallback(const std::optional<MusicSnapshot>& report,
                                                                     MusicProviderChoice preference)
{
    if (!report || report->source != PlaybackSource::system) {
        return std::nullopt;
    }
    switch (preference) {
    case MusicProviderChoice::appleMusic:
        // A system report that names no bundle equals neither player and is refused.
        return report->sourceBundleIdentifier == PlayerIdentity::music ? report : std::nullopt;
    case MusicProviderChoice::spotify:
        return report->sourceBundleIdentifier == PlayerIdentity::spotify ? report : std::nullopt;
    case MusicProviderChoice::automatic:
    case MusicProviderChoice::system:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> PlaybackRouting::unavailableReason(SystemMediaTransport::Command command,
                                                          const MusicSnapshot& snapshot, std::optional<double> position)
{
    using Command = SystemMediaTransport::Command;
    switch (command) {
    case Command::seek: {
        const double duration = snapshot.duration;
        // Checked before the position, since without a duration there is no range to test. NaN
        // needs the finite test because it would pass `<= 0`.
        if (!std::isfinite(duration) || duration <= 0) {
            return QStringLiteral("This player has not supplied a song duration, so seeking is unavailable.");
        }
        // Both ends are allowed: with a duration of 200, positions 0 and 200 pass and 200.5 does
        // not.
        if (!position || !std::isfinite(*position) || *position < 0 || *position > duration) {
            return QStringLiteral("Choose a position within the current song.");
        }
        return std::nullopt;
    }
    case Command::advanceRepeat:
        if (!snapshot.supportsRepeat) {
            return QStringLiteral("Repeat is unavailable from this player connection.");
        }
        return std::nullopt;
    case Command::advanceShuffle:
        if (!snapshot.supportsShuffle) {
            return QStringLiteral("Shuffle is unavailable from this player connection.");
        }
        return std::nullopt;
    case Command::togglePlayback:
    case Command::next:
    case Command::previous:
        return std::nullopt;
    }
    return std::nullopt;
}

QStringList PlaybackRouting::spotifastArguments(SystemMediaTransport::Command command, std::optional<double> position)
{
    using Command = SystemMediaTransport::Command;
    switch (command) {
    case Command::togglePlayback:
        return {QStringLiteral("play-pause")};
    case Command::next:
        return {QStringLiteral("next")};
    case Command::previous:
        return {QStringLiteral("previous")};
    case Command::advanceShuffle:
        return {QStringLiteral("shuffle")};
    case Command::advanceRepeat:
        return {QStringLiteral("repeat")};
    case Command::seek: {
        // No usable position seeks to the start; infinity is no position either.
        const double seconds = position && std::isfinite(*position) && *position > 0 ? *position : 0.0;
        // A position of 42 gives "42.0", and a negative or missing one gives "0.0". The upper end
        // is not limited here, as the duration is known only to unavailableReason().
        return {QStringLiteral("seek-to"), decimalText(seconds)};
    }
    }
    return {};
}

} // namespace vt
