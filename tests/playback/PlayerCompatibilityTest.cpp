/*
 * Pins the wording PlayerCompatibility gives for a player's connection and for its controls. Cases
 * start from a snapshot made by report(), change the fields that matter and compare the result
 * with a literal or with a string joined from PlatformWording. The wording turns on the source,
 * the bundle identifier, the trimmed source name, the shuffle and repeat flags and the duration.
 */
#include "playback/PlayerCompatibility.h"

#include "core/PlatformWording.h"
#include "playback/KasetBridge.h"

#include <gtest/gtest.h>

using namespace vt;

namespace {

// The default duration of 200 counts as seekable; a case passes 0 or NaN to lose seeking. The
// shuffle and repeat flags keep MusicSnapshot's own defaults, and the cases below rely on those
// meaning supported.
MusicSnapshot report(PlaybackSource source, std::optional<QString> bundle = std::nullopt, double duration = 200)
{
    MusicSnapshot made;
    made.source = source;
    made.title = QStringLiteral("Song");
    made.duration = duration;
    made.sourceBundleIdentifier = std::move(bundle);
    return made;
}

// toStdString gives UTF-8, so the dots and curly quotes compare with the narrow literals below.
std::string text(const QString& value)
{
    return value.toStdString();
}

} // namespace

TEST(PlayerCompatibilityTest, describesEachConnectionWithItsExactTexts)
{
    const QString mediaSession = PlatformWording::mediaSessionControls();
    const QString overSession = QStringLiteral(" \u00b7 ") + PlatformWording::nowPlayingName();

    EXPECT_EQ(text(PlayerCompatibility::connectionDescription(std::nullopt)),
              "No player detected. Start a song and choose Automatic in General.");
    EXPECT_EQ(text(PlayerCompatibility::controlDescription(std::nullopt)),
              "Available controls appear when a player connects.");

    // The source is the same as for a browser and no name is set, so the bundle identifier alone
    // selects these texts.
    const MusicSnapshot spotifast = report(PlaybackSource::system, QStringLiteral("spotifast.local-ipc"));
    EXPECT_EQ(text(PlayerCompatibility::connectionDescription(spotifast)),
              "Spotifast \u00b7 local playback connection");
    EXPECT_EQ(text(PlayerCompatibility::controlDescription(spotifast)),
              "Playback controls use Spotifast\u2019s local connection. The optional Spotify account connection helps "
              "identify the exact track for lyrics; it is not needed for basic playback.");

    // A duration of 0 adds seeking to the list, after shuffle and repeat. The spaces and line
    // break around the name must be trimmed before the suffix is joined on.
    MusicSnapshot browser = report(PlaybackSource::system, QStringLiteral("org.example.browser"), 0);
    browser.supportsShuffle = false;
    browser.supportsRepeat = false;
    browser.sourceName = QStringLiteral("  Browser\n");
    EXPECT_EQ(PlayerCompatibility::connectionDescription(browser), QStringLiteral("Browser") + overSession);
    EXPECT_EQ(PlayerCompatibility::controlDescription(browser),
              QStringLiteral("Unavailable from this connection: shuffle, repeat, seeking. ") + mediaSession);

    MusicSnapshot kaset = report(PlaybackSource::system, KasetBridge::configuredBundleIdentifier());
    kaset.sourceName = QStringLiteral("Kaset");
    EXPECT_EQ(text(PlayerCompatibility::connectionDescription(kaset)), "Kaset \u00b7 direct playback connection");
    EXPECT_EQ(PlayerCompatibility::controlDescription(kaset), PlatformWording::kasetControls());
    // One lost ability is enough to move Kaset from the direct wording to the session wording,
    // although its bundle identifier still matches.
    kaset.supportsShuffle = false;
    EXPECT_EQ(PlayerCompatibility::connectionDescription(kaset), QStringLiteral("Kaset") + overSession);
    EXPECT_EQ(PlayerCompatibility::controlDescription(kaset),
              QStringLiteral("Unavailable from this connection: shuffle. ") + mediaSession);

    // A name of nothing but spaces counts as no name and gets the fallback.
    MusicSnapshot unnamed = report(PlaybackSource::system);
    unnamed.sourceName = QStringLiteral("  ");
    EXPECT_EQ(PlayerCompatibility::connectionDescription(unnamed), QStringLiteral("Current player") + overSession);
    EXPECT_EQ(PlayerCompatibility::controlDescription(unnamed), mediaSession);

    // Unlike Kaset, a direct source keeps its direct wording when an ability is missing; the
    // missing one is only listed in front.
    const MusicSnapshot music = report(PlaybackSource::appleMusic, std::nullopt, 0);
    EXPECT_EQ(text(PlayerCompatibility::connectionDescription(music)), "Apple Music \u00b7 direct connection");
    EXPECT_EQ(PlayerCompatibility::controlDescription(music),
              QStringLiteral("Unavailable from this connection: seeking. ") + PlatformWording::directControls());
    EXPECT_EQ(text(PlayerCompatibility::connectionDescription(report(PlaybackSource::spotify))),
              "Spotify desktop \u00b7 direct connection");
    // NaN compares false with everything, so a plain test for a duration of zero or less would
    // wrongly offer seeking here.
    EXPECT_EQ(PlayerCompatibility::controlDescription(report(PlaybackSource::spotify, std::nullopt, std::nan(""))),
              QStringLiteral("Unavailable from this connection: seeking. ") + PlatformWording::directControls());
}
