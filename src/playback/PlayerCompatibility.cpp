/*
 * Turns the current report into two sentences for the user, one naming the connection and one
 * listing what it cannot do. Both functions classify the report alike: the Spotifast and Kaset
 * identifiers are tested before the source, because a Spotifast report has the system source and
 * would otherwise get the Now Playing wording.
 */
#include "PlayerCompatibility.h"

#include "KasetBridge.h"
#include "SpotifastBridge.h"

#include "core/PlatformWording.h"

#include <QStringList>

#include <cmath>

namespace vt::PlayerCompatibility {

namespace {

bool isSpotifast(const MusicSnapshot& report)
{
    return report.sourceBundleIdentifier == SpotifastBridge::pseudoBundleIdentifier();
}

// Kaset's identifier alone is not enough: a report without shuffle support is not counted as
// direct and is described by its source instead. A report with no identifier matches neither
// helper.
bool isDirectKaset(const MusicSnapshot& report)
{
    return report.sourceBundleIdentifier == KasetBridge::configuredBundleIdentifier() && report.supportsShuffle;
}

} // namespace

QString connectionDescription(const std::optional<MusicSnapshot>& report)
{
    if (!report) {
        return QStringLiteral("No player detected. Start a song and choose Automatic in General.");
    }
    if (isSpotifast(*report)) {
        return QStringLiteral("Spotifast · local playback connection");
    }
    if (isDirectKaset(*report)) {
        return QStringLiteral("Kaset · direct playback connection");
    }
    if (report->source == PlaybackSource::appleMusic) {
        return QStringLiteral("Apple Music · direct connection");
    }
    if (report->source == PlaybackSource::spotify) {
        return QStringLiteral("Spotify desktop · direct connection");
    }
    // A missing name and one made only of spaces both end up as "Current player".
    QString name = report->sourceName.value_or(QString()).trimmed();
    if (name.isEmpty()) {
        name = QStringLiteral("Current player");
    }
    return name + QStringLiteral(" · ") + PlatformWording::nowPlayingName();
}

QString controlDescription(const std::optional<MusicSnapshot>& report)
{
    if (!report) {
        return QStringLiteral("Available controls appear when a player connects.");
    }
    QStringList unavailable;
    if (!report->supportsShuffle) {
        unavailable.append(QStringLiteral("shuffle"));
    }
    if (!report->supportsRepeat) {
        unavailable.append(QStringLiteral("repeat"));
    }
    // Seeking needs a finite length above 0, so a NaN, infinite or zero duration lists it as
    // unavailable.
    if (!(std::isfinite(report->duration) && report->duration > 0)) {
        unavailable.append(QStringLiteral("seeking"));
    }
    // The prefix ends in a space so that the sentence can follow directly. With no shuffle and a
    // duration of 0 it reads "Unavailable from this connection: shuffle, seeking. "; with nothing
    // missing it is empty.
    const QString prefix = unavailable.isEmpty() ? QString()
                                                 : QStringLiteral("Unavailable from this connection: ")
            + unavailable.join(QStringLiteral(", ")) + QStringLiteral(". ");
    QString sentence;
    if (isDirectKaset(*report)) {
        sentence = PlatformWording::kasetControls();
    } else if (isSpotifast(*report)) {
        sentence = QStringLiteral("Playback controls use Spotifast’s local connection. The optional Spotify account "
                                  "connection helps identify the exact track for lyrics; it is not needed for basic "
                                  "playback.");
    } else if (report->source != PlaybackSource::system) {
        sentence = PlatformWording::directControls();
    } else {
        sentence = PlatformWording::mediaSessionControls();
    }
    return prefix + sentence;
}

} // namespace vt::PlayerCompatibility
