/*
 * Checks what starting a PlayerModel sets going in its idle, preview and live modes: live playback
 * polls, preview shows a fixed demonstration song, and idle does neither. The tests build a
 * ModelHarness, let it make the model, and mostly start it with options from launch(). Time moves
 * through the harness's advance(), settle() lets waiting work finish, and the harness counters
 * then show what ran. The last test skips start() and looks at setters whose effects go beyond
 * their own value.
 */
#include "ModelHarness.h"

#include "core/AppBrand.h"
#include "platform/NetworkMonitor.h"
#include "platform/PowerEvents.h"

#include <gtest/gtest.h>

using namespace vt;
using vt::test::ModelHarness;
using vt::test::systemReport;

namespace {

// The power and network sources keep their defaults here; a test that needs them sets them on the
// returned options.
StartupOptions launch(QStringList arguments, bool preview = false, bool idleKey = false)
{
    StartupOptions options;
    options.arguments = std::move(arguments);
    options.preview = preview;
    options.idlePreviewKey = idleKey;
    return options;
}

} // namespace

TEST(PlayerModelStartupTest, Modes)
{
    struct Case {
        QStringList arguments;
        bool preview;
        bool idleKey;
        StartupMode mode;
    };
    const QString app = QStringLiteral("versetide");
    // Idle outranks preview, so the first row is idle although both switches are given. A switch
    // must match as a whole: "--preview=1" is not "--preview" and leaves the model live. The two
    // flags choose a mode without any switch.
    const Case cases[] = {
        {{app, QStringLiteral("--idle-preview"), QStringLiteral("--preview")}, false, false, StartupMode::idle},
        {{app}, false, true, StartupMode::idle},
        {{app}, true, false, StartupMode::preview},
        {{app, QStringLiteral("--preview")}, false, false, StartupMode::preview},
        {{app, QStringLiteral("--preview=1")}, false, false, StartupMode::live},
        {{app}, false, false, StartupMode::live},
    };
    for (const Case& c : cases) {
        ModelHarness h;
        auto model = h.make();
        EXPECT_EQ(model->start(launch(c.arguments, c.preview, c.idleKey)), c.mode)
            << c.arguments.join(QLatin1Char(' ')).toStdString();
        h.settle();
        const bool live = c.mode == StartupMode::live;
        EXPECT_EQ(model->polling(), live);
        EXPECT_EQ(model->recovery() != nullptr, live);
        EXPECT_EQ(h.accountStarts, live ? 1 : 0);
        EXPECT_EQ(h.passes, live ? 1 : 0);
        EXPECT_EQ(model->snapshot().has_value(), c.mode == StartupMode::preview);
        // Plain arguments alone would mean live, so an idle or preview model returning its old
        // mode proves that the second start decides nothing. The account count below shows that it
        // repeats no work either.
        EXPECT_EQ(model->start(launch({app})), c.mode) << "the mode is fixed once chosen";
        EXPECT_EQ(h.accountStarts, live ? 1 : 0);
    }
}

TEST(PlayerModelStartupTest, IdleLeavesTheRestoredStateAlone)
{
    ModelHarness h;
    h.temp->set(QStringLiteral("provider"), QStringLiteral("spotify"));
    auto model = h.make();
    model->start(launch({QStringLiteral("--idle-preview")}));
    // Five seconds would hold ten polling intervals of half a second, so a poll started by mistake
    // would show in the count.
    h.advance(5);
    EXPECT_EQ(h.passes, 0);
    EXPECT_EQ(model->presentation(), PlaybackPresentation::noTrack());
    EXPECT_EQ(model->provider(), MusicProviderChoice::spotify);
    EXPECT_EQ(model->lyrics().lines.size(), 0);
}

TEST(PlayerModelStartupTest, PollingRunsAPassEveryHalfSecondUntilTheModelGoes)
{
    ModelHarness h;
    h.nowPlaying = systemReport(QStringLiteral("Song"));
    h.artworkAnswer = QImage(8, 8, QImage::Format_RGB32);
    h.artworkAnswer->fill(Qt::green);
    auto model = h.make();
    // Both sources are declared after the model and would be destroyed before it at the end of the
    // scope. The explicit reset further down ends the model while they still exist.
    PowerEvents power;
    NetworkMonitor network;
    StartupOptions options = launch({});
    options.power = &power;
    options.network = &network;
    model->start(options);
    h.settle();
    EXPECT_EQ(h.passes, 1);
    EXPECT_EQ(model->title(), QStringLiteral("Song"));
    // Stops just short of the half second, then crosses it, which pins the interval from both
    // sides: 0.49 s gives no new pass, 0.49 + 0.01 = 0.5 s gives the second.
    h.advance(0.49);
    EXPECT_EQ(h.passes, 1);
    h.advance(0.01);
    EXPECT_EQ(h.passes, 2);
    for (int i = 0; i < 4; ++i) {
        h.advance(0.5);
    }
    EXPECT_EQ(h.passes, 6);

    // The recovery it made follows the injected sources.
    emit power.willSleep();
    h.advance(0.5);
    EXPECT_EQ(h.passes, 6) << "passes do nothing during sleep";
    emit power.didWake();
    // The clock has not moved since the wake, so the seventh pass comes from waking itself and not
    // from the next poll.
    h.settle();
    EXPECT_EQ(h.passes, 7);

    model.reset();
    h.settle();
    EXPECT_EQ(h.clock.pendingTimers(), 0) << "the polling ended with the model";
    h.advance(2);
    EXPECT_EQ(h.passes, 7);
}

TEST(PlayerModelStartupTest, PreviewInstallsTheDemonstrationSong)
{
    for (const bool compact : {false, true}) {
        ModelHarness h;
        auto model = h.make();
        QStringList arguments{QStringLiteral("versetide"), QStringLiteral("--preview")};
        if (compact) {
            arguments.append(QStringLiteral("--compact"));
        }
        ASSERT_EQ(model->start(launch(arguments)), StartupMode::preview);
        EXPECT_EQ(model->compact(), compact);
        h.advance(5);
        EXPECT_EQ(h.passes, 0) << "the preview never polls";

        ASSERT_TRUE(model->snapshot());
        const MusicSnapshot& song = *model->snapshot();
        EXPECT_EQ(song.source, PlaybackSource::spotify);
        EXPECT_EQ(song.trackID, QStringLiteral("preview"));
        EXPECT_EQ(model->title(), QStringLiteral("Afterglow"));
        EXPECT_EQ(model->artist(), QStringLiteral("Neon Atlas"));
        EXPECT_EQ(song.album, QStringLiteral("Night Signals"));
        EXPECT_DOUBLE_EQ(song.duration, 214);
        // This position lies in the second lyric line, whose last word ends at 79.5; the active
        // line index of 1 below depends on the two agreeing.
        EXPECT_DOUBLE_EQ(song.position, 76.8);
        EXPECT_TRUE(song.isPlaying && song.shuffleEnabled && !song.repeatEnabled && !song.repeatOne);
        EXPECT_EQ(model->repeatDescription(), QStringLiteral("Repeat off"));
        EXPECT_EQ(model->presentation(), PlaybackPresentation::demo());
        EXPECT_FALSE(model->artwork());
        EXPECT_EQ(model->solidArtworkColor(), AppBrand::electricBlue());
        EXPECT_EQ(model->status(), QStringLiteral("Open your music player and start a song."));
        EXPECT_FALSE(model->playbackClock().initialized);

        // QColor keeps 16-bit channels, so a fraction does not come back exactly: 0.08 is stored
        // as 5243 of 65535 and reads as about 0.080003. Hence the tolerance.
        EXPECT_NEAR(model->palette().primary.redF(), 0.08, 1e-4);
        EXPECT_NEAR(model->palette().secondary.greenF(), 0.12, 1e-4);
        EXPECT_NEAR(model->palette().accent.blueF(), 0.08, 1e-4);

        const LyricsTimeline& lyrics = model->lyrics();
        EXPECT_EQ(lyrics.kind, LyricSyncKind::word);
        EXPECT_EQ(lyrics.provider, QStringLiteral("Preview"));
        ASSERT_EQ(lyrics.lines.size(), 4);
        EXPECT_EQ(lyrics.lines[1].text, QStringLiteral("Turning every shadow into gold"));
        ASSERT_EQ(lyrics.lines[1].words.size(), 5);
        EXPECT_EQ(lyrics.lines[1].words[0].text, QStringLiteral("Turning "));
        EXPECT_EQ(lyrics.lines[1].words[4].text, QStringLiteral("gold"));
        EXPECT_DOUBLE_EQ(lyrics.lines[1].words[4].end, 79.5);
        EXPECT_EQ(lyrics.activeLineIndex(76.8), 1);
        EXPECT_EQ(model->wordGroupsByLine().size(), 4);
        for (int i = 0; i < 4; ++i) {
            // All four lines have an entry, but only the second has word groups in it.
            EXPECT_EQ(model->wordGroupsByLine().value(lyrics.lines[i].id).isEmpty(), i != 1) << i;
        }
    }
}

TEST(PlayerModelStartupTest, SettingFollowUps)
{
    ModelHarness h;
    auto model = h.make();
    model->setProvider(model->provider());
    h.settle();
    EXPECT_EQ(h.passes, 1) << "assigning the current provider still runs a pass";
    EXPECT_EQ(h.temp->string(QStringLiteral("provider")), QStringLiteral("automatic"));

    model->enable();
    h.settle();
    EXPECT_TRUE(model->enabled());
    EXPECT_TRUE(h.temp->boolean(QStringLiteral("directIntegration")));
    // With direct integration a pass that finds nothing reads Spotifast
    // twice: first in the automatic chain, then in the fallback chain.
    EXPECT_EQ(h.passes, 3);
    // The count rises by two for this one pass, from 3 to 5, because both chains read Spotifast
    // again.
    model->enable();
    h.settle();
    EXPECT_EQ(h.passes, 5) << "enabling again runs one more pass";

    model->showPlayer();
    ASSERT_TRUE(model->manuallyShowingInactive());
    // The manual showing has to be on beforehand, as asserted above, or its clearing would prove
    // nothing.
    model->setHideWhenInactive(false);
    EXPECT_FALSE(model->manuallyShowingInactive()) << "cleared even when the value does not change";
}
