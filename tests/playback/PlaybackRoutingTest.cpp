/*
 * Checks the decisions made around playback without starting a player: which of several reports is
 * shown, when a command is refused, which arguments go to Spotifast, how long a vanished report is
 * kept, and how a stored player choice is read. Most tests are tables whose rows go through a
 * single function, with snapshots built by report() and compared by title through titleOf(). Time
 * is passed in as plain numbers, so no clock is involved. Table rows are independent of one
 * another, while the continuity test relies on the order of its calls.
 */
#include "playback/PlaybackRouting.h"
#include "playback/PlaybackReportContinuity.h"
#include "playback/PlayerSourcePreference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vt;
using Command = SystemMediaTransport::Command;

namespace {

// The title doubles as the track ID, so reports with different titles also count as different
// tracks. Leaving out the bundle gives a report with no identifier at all, which the selection
// rules treat as a case of its own.
MusicSnapshot report(PlaybackSource source, const char* title, bool playing,
                     std::optional<QString> bundle = std::nullopt)
{
    MusicSnapshot snapshot;
    snapshot.source = source;
    snapshot.title = QString::fromUtf8(title);
    snapshot.trackID = snapshot.title;
    snapshot.isPlaying = playing;
    snapshot.sourceBundleIdentifier = std::move(bundle);
    return snapshot;
}

// Folds an absent snapshot into a text that no test uses as a title, so one string comparison
// covers both "nothing chosen" and "wrong one chosen".
QString titleOf(const std::optional<MusicSnapshot>& snapshot)
{
    return snapshot ? snapshot->title : QStringLiteral("<none>");
}

const QString kaset = QStringLiteral("com.sertacozercan.Kaset");
// Comparisons with NaN are false, so a range check written as "reject if below or above" would let
// it through. Infinity is the opposite trap: it passes a plain "greater than zero" test.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

} // namespace

TEST(PlaybackRoutingTest, SelectFollowsPlayingThenPreviousThenOrder)
{
    const auto spotifyPaused = report(PlaybackSource::spotify, "spotify", false);
    // An echo is a system report carrying the bundle identifier of a player that also reports
    // directly. It is playing while the direct report is paused, so if it were not dropped it
    // would win on the playing rule and the expected title would change.
    const auto spotifyEcho =
        report(PlaybackSource::system, "now playing spotify", true, QStringLiteral("com.spotify.client"));
    const auto kasetPaused = report(PlaybackSource::system, "kaset", false, kaset);
    const auto musicPaused = report(PlaybackSource::appleMusic, "music", false);
    const auto musicEcho = report(PlaybackSource::system, "now playing music", true, QStringLiteral("com.apple.Music"));
    const auto anonymous = report(PlaybackSource::system, "anonymous", false);
    const auto musicPlaying = report(PlaybackSource::appleMusic, "music playing", true);
    const auto kasetPlaying = report(PlaybackSource::system, "kaset playing", true, kaset);
    const auto spotifastPaused =
        report(PlaybackSource::system, "spotifast", false, QStringLiteral("spotifast.local-ipc"));

    struct Case {
        const char* name;
        std::vector<std::optional<MusicSnapshot>> reports;
        std::optional<MusicSnapshot> previous;
        const char* expected;
    };
    // In the first row the echo goes because a direct Spotify report is present, which leaves two
    // paused reports; the previous choice then picks "kaset". Without a previous choice, or with
    // one that is not in the list, the first remaining report wins. In "previous identifier must
    // match" both reports have the system source, so matching on source alone would wrongly stop
    // at Kaset. With nothing but absent reports the previous snapshot is not brought back.
    const std::vector<Case> cases = {
        {"duplicate dropped, previous kept", {spotifyPaused, spotifyEcho, kasetPaused}, kasetPaused, "kaset"},
        {"duplicate dropped, previous absent", {spotifyPaused, spotifyEcho, kasetPaused}, std::nullopt, "spotify"},
        {"duplicate dropped, previous elsewhere", {spotifyPaused, spotifyEcho, kasetPaused}, musicPaused, "spotify"},
        {"music echo dropped", {musicPaused, musicEcho}, std::nullopt, "music"},
        {"echo kept without its direct report", {kasetPaused, spotifyEcho}, std::nullopt, "now playing spotify"},
        {"no bundle identifier kept", {std::nullopt, anonymous}, std::nullopt, "anonymous"},
        {"previous system report without identifier", {spotifastPaused, anonymous}, anonymous, "anonymous"},
        {"previous identifier must match", {kasetPaused, spotifastPaused}, spotifastPaused, "spotifast"},
        {"two playing: earlier wins", {std::nullopt, kasetPlaying, musicPlaying}, musicPlaying, "kaset playing"},
        {"playing beats previous", {spotifyPaused, musicPlaying}, spotifyPaused, "music playing"},
        {"only absent", {std::nullopt, std::nullopt}, spotifyPaused, "<none>"},
        {"empty", {}, std::nullopt, "<none>"},
    };
    for (const Case& c : cases) {
        // Comparing titles is enough because the reports above all have different ones.
        EXPECT_EQ(titleOf(PlaybackRouting::select(c.reports, c.previous)), QString::fromUtf8(c.expected)) << c.name;
    }
}

// The fallback accepts a report when two things hold: its source is system, and its bundle
// identifier belongs to the chosen player. The automatic and system choices name no single player,
// so even a matching echo yields nothing.
TEST(PlaybackRoutingTest, SelectedPlayerFallbackOnlyForTheChosenPlayersOwnReport)
{
    const auto spotifyEcho = report(PlaybackSource::system, "spotify echo", true, QStringLiteral("com.spotify.client"));
    const auto musicEcho = report(PlaybackSource::system, "music echo", true, QStringLiteral("com.apple.Music"));
    // Has the right identifier but a direct source, so this row fails if the source check is lost.
    const auto direct = report(PlaybackSource::spotify, "direct", true, QStringLiteral("com.spotify.client"));
    const auto anonymous = report(PlaybackSource::system, "anonymous", true);
    struct Case {
        std::optional<MusicSnapshot> report;
        MusicProviderChoice preference;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {spotifyEcho, MusicProviderChoice::spotify, "spotify echo"},
        {musicEcho, MusicProviderChoice::spotify, "<none>"},
        {musicEcho, MusicProviderChoice::appleMusic, "music echo"},
        {spotifyEcho, MusicProviderChoice::appleMusic, "<none>"},
        {spotifyEcho, MusicProviderChoice::automatic, "<none>"},
        {musicEcho, MusicProviderChoice::system, "<none>"},
        {direct, MusicProviderChoice::spotify, "<none>"},
        {anonymous, MusicProviderChoice::spotify, "<none>"},
        {std::nullopt, MusicProviderChoice::appleMusic, "<none>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titleOf(PlaybackRouting::selectedPlayerFallback(c.report, c.preference)),
                  QString::fromUtf8(c.expected))
            << titleOf(c.report).toStdString() << " / " << rawValue(c.preference).toStdString();
    }
}

TEST(PlaybackRoutingTest, UnavailableReasons)
{
    const QString noDuration =
        QStringLiteral("This player has not supplied a song duration, so seeking is unavailable.");
    const QString outOfSong = QStringLiteral("Choose a position within the current song.");
    struct Case {
        Command command;
        double duration;
        std::optional<double> position;
        bool supportsShuffle;
        bool supportsRepeat;
        // An absent value means the command may be sent.
        std::optional<QString> expected;
    };
    // Seeking checks the duration first, then the position, and both ends of the song are allowed:
    // with a duration of 200, positions 0 and 200 pass while -0.1 and 200.5 are refused. The
    // repeat and shuffle rows set the two flags to opposite values, so reading the wrong flag
    // would show. Toggle, next and previous ignore duration, position and flags, which is why even
    // a NaN duration or a position of -1 passes.
    const std::vector<Case> cases = {
        {Command::seek, 0, 10, true, true, noDuration},
        {Command::seek, -5, 10, true, true, noDuration},
        {Command::seek, infinity, 10, true, true, noDuration},
        {Command::seek, notANumber, 10, true, true, noDuration},
        {Command::seek, 200, 200, true, true, std::nullopt},
        {Command::seek, 200, 0, true, true, std::nullopt},
        {Command::seek, 200, 200.5, true, true, outOfSong},
        {Command::seek, 200, -0.1, true, true, outOfSong},
        {Command::seek, 200, std::nullopt, true, true, outOfSong},
        {Command::seek, 200, notANumber, true, true, outOfSong},
        {Command::seek, 200, infinity, true, true, outOfSong},
        {Command::advanceRepeat, 0, std::nullopt, true, false,
         QStringLiteral("Repeat is unavailable from this player connection.")},
        {Command::advanceRepeat, 0, std::nullopt, false, true, std::nullopt},
        {Command::advanceShuffle, 0, std::nullopt, false, true,
         QStringLiteral("Shuffle is unavailable from this player connection.")},
        {Command::advanceShuffle, 0, std::nullopt, true, false, std::nullopt},
        {Command::togglePlayback, 0, std::nullopt, false, false, std::nullopt},
        {Command::next, notANumber, std::nullopt, false, false, std::nullopt},
        {Command::previous, -1, -1, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        MusicSnapshot snapshot;
        snapshot.duration = c.duration;
        snapshot.supportsShuffle = c.supportsShuffle;
        snapshot.supportsRepeat = c.supportsRepeat;
        // A missing position is printed as -999, a value no row uses, and the command as its enum
        // number.
        EXPECT_EQ(PlaybackRouting::unavailableReason(c.command, snapshot, c.position), c.expected)
            << int(c.command) << " " << c.duration << " " << c.position.value_or(-999);
    }
}

// The position matters for seeking alone: "next" with 3 still gives one argument. Seek positions
// are written as plain decimals with at least one digit after the point, so 12 becomes "12.0" and
// 1e-7 becomes "0.0000001" with no exponent. Missing, negative and non-finite positions become
// "0.0".
TEST(PlaybackRoutingTest, SpotifastArguments)
{
    struct Case {
        Command command;
        std::optional<double> position;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {Command::togglePlayback, std::nullopt, {QStringLiteral("play-pause")}},
        {Command::next, 3, {QStringLiteral("next")}},
        {Command::previous, std::nullopt, {QStringLiteral("previous")}},
        {Command::advanceShuffle, std::nullopt, {QStringLiteral("shuffle")}},
        {Command::advanceRepeat, std::nullopt, {QStringLiteral("repeat")}},
        {Command::seek, 12, {QStringLiteral("seek-to"), QStringLiteral("12.0")}},
        {Command::seek, 0, {QStringLiteral("seek-to"), QStringLiteral("0.0")}},
        {Command::seek, 12.5, {QStringLiteral("seek-to"), QStringLiteral("12.5")}},
        {Command::seek, 0.1, {QStringLiteral("seek-to"), QStringLiteral("0.1")}},
        {Command::seek, 1.0 / 3.0, {QStringLiteral("seek-to"), QStringLiteral("0.3333333333333333")}},
        {Command::seek, 95.123, {QStringLiteral("seek-to"), QStringLiteral("95.123")}},
        {Command::seek, 1e-7, {QStringLiteral("seek-to"), QStringLiteral("0.0000001")}},
        {Command::seek, 3600, {QStringLiteral("seek-to"), QStringLiteral("3600.0")}},
        {Command::seek, std::nullopt, {QStringLiteral("seek-to"), QStringLiteral("0.0")}},
        {Command::seek, -4, {QStringLiteral("seek-to"), QStringLiteral("0.0")}},
        {Command::seek, notANumber, {QStringLiteral("seek-to"), QStringLiteral("0.0")}},
        {Command::seek, infinity, {QStringLiteral("seek-to"), QStringLiteral("0.0")}},
    };
    for (const Case& c : cases) {
        const QStringList arguments = PlaybackRouting::spotifastArguments(c.command, c.position);
        EXPECT_EQ(arguments, c.expected) << arguments.join(u' ').toStdString();
        // Leaves out the inputs that are replaced by "0.0", since -4 could not read back as
        // itself. The position is tested for presence before it is dereferenced, and the second
        // argument exists for seek commands.
        if (c.command == Command::seek && c.position && std::isfinite(*c.position) && *c.position > 0) {
            EXPECT_EQ(arguments[1].toDouble(), *c.position) << "reads back as the same double";
        }
    }
}

// The first call without a report starts the gap at 100.0, and later calls measure from there. At
// 102.9 the gap is 2.9 seconds and the report is kept; at 103.0 it is exactly 3 and the report is
// let go, so the limit itself is excluded.
TEST(PlaybackReportContinuityTest, KeepsAVanishedReportForUnderThreeSeconds)
{
    const std::optional<MusicSnapshot> previous = report(PlaybackSource::spotify, "song", true);
    PlaybackReportContinuity continuity;
    EXPECT_TRUE(continuity.retainMissing(previous, 100.0));
    EXPECT_EQ(continuity.missingSince, 100.0);
    EXPECT_TRUE(continuity.retainMissing(previous, 102.9));
    EXPECT_FALSE(continuity.retainMissing(previous, 103.0));
    // Being refused does not clear or move the start of the gap, so further calls would go on
    // being measured from 100.0.
    EXPECT_EQ(continuity.missingSince, 100.0);

    // No previous report: nothing to keep, and the gap is not started.
    PlaybackReportContinuity empty;
    EXPECT_FALSE(empty.retainMissing(std::nullopt, 50.0));
    EXPECT_FALSE(empty.missingSince);

    // The owner clears the gap on the next report; a new gap is measured from its own start.
    continuity.missingSince.reset();
    // Measured from the old start this would be a gap of 100 seconds and be refused. From the new
    // one, the next call is 2.5 seconds in.
    EXPECT_TRUE(continuity.retainMissing(previous, 200.0));
    EXPECT_TRUE(continuity.retainMissing(previous, 202.5));
}

TEST(PlayerSourcePreferenceTest, SavedChoice)
{
    struct Case {
        std::optional<QString> stored;
        MusicProviderChoice expected;
    };
    // Matching is exact and case-sensitive, so "Spotify" is not recognised. "system" falls back to
    // automatic too, although the enum has a system value: a saved choice can name just the two
    // desktop players.
    const std::vector<Case> cases = {
        {std::nullopt, MusicProviderChoice::automatic},
        {QStringLiteral("system"), MusicProviderChoice::automatic},
        {QStringLiteral("Spotify"), MusicProviderChoice::automatic},
        {QStringLiteral(""), MusicProviderChoice::automatic},
        {QStringLiteral("automatic"), MusicProviderChoice::automatic},
        {QStringLiteral("appleMusic"), MusicProviderChoice::appleMusic},
        {QStringLiteral("spotify"), MusicProviderChoice::spotify},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayerSourcePreference::saved(c.stored), c.expected)
            << c.stored.value_or(QStringLiteral("<none>")).toStdString();
    }
}
