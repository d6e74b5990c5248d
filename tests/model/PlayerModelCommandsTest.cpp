/*
 * Follows transport commands from the model's methods to the fake player and back into its
 * published state. Each test sets a report, lets one refresh take it in, issues a command and then
 * compares the command log, the pass count and the error. Model time stands still until advance
 * moves it, which lets the passes after a command be counted one by one. The last tests also cover
 * derived texts, the font scale and the end of a model with a command under way.
 */
#include "ModelHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vt;
using vt::test::ModelHarness;
using vt::test::systemReport;
using Command = PlayerServices::Command;

TEST(PlayerModelCommandsTest, OneCommandAtATimeWithThreeRefreshesAfterSuccess)
{
    ModelHarness h;
    h.nowPlaying = systemReport(QStringLiteral("Song"));
    auto model = h.make();
    h.refresh(*model);
    ASSERT_EQ(h.passes, 1);

    model->perform(Command::togglePlayback);
    EXPECT_TRUE(model->commandInFlight());
    h.settle();
    EXPECT_EQ(h.commands, QStringList{QStringLiteral("togglePlayback")});
    EXPECT_EQ(h.passes, 2) << "a pass at once after the send";

    // The first command is still waiting for its later passes, so this one leaves no entry in the
    // log, neither now nor after the first ends.
    model->perform(Command::next);
    h.settle();
    EXPECT_EQ(h.commands.size(), 1) << "a request while one runs is dropped, not queued";

    // 0.19 s stays just short of the 0.2 s wait and the next 0.01 s completes it. The same pair of
    // steps, 0.34 and 0.01, surrounds the second wait of 0.35 s.
    h.advance(0.19);
    EXPECT_EQ(h.passes, 2);
    h.advance(0.01);
    EXPECT_EQ(h.passes, 3) << "again after 0.2 s";
    EXPECT_TRUE(model->commandInFlight());
    h.advance(0.34);
    EXPECT_EQ(h.passes, 3);
    h.advance(0.01);
    EXPECT_EQ(h.passes, 4) << "and after a further 0.35 s";
    EXPECT_FALSE(model->commandInFlight());
    EXPECT_FALSE(model->playbackError());

    model->perform(Command::previous);
    h.settle();
    EXPECT_EQ(h.commands.last(), QStringLiteral("previous")) << "accepted once the first has ended";
}

TEST(PlayerModelCommandsTest, FailedSendShowsItsSentenceAndRunsNoRefresh)
{
    ModelHarness h;
    h.nowPlaying = systemReport(QStringLiteral("Song"));
    auto model = h.make();
    h.refresh(*model);
    // Set after the first refresh, so the model already has a report to act on and only the send
    // fails.
    h.commandFailure = QStringLiteral("The player is not running.");

    model->seek(0.5);
    h.settle();
    EXPECT_EQ(h.commands, QStringList{QStringLiteral("seek 100")});
    EXPECT_EQ(model->playbackError(), QStringLiteral("The player is not running."));
    EXPECT_FALSE(model->commandInFlight());
    EXPECT_FALSE(model->pendingSeek()) << "a failed seek marks no jump";
    // One second is longer than both waits of a successful command together, 0.55 s, so a pass
    // started by mistake would show.
    h.advance(1);
    EXPECT_EQ(h.passes, 1) << "no pass follows a failed command";

    h.commandFailure.reset();
    model->perform(Command::togglePlayback);
    h.settle();
    EXPECT_EQ(model->playbackError(), QStringLiteral("The player is not running.")) << "perform never clears it";
    EXPECT_EQ(h.passes, 2);
}

TEST(PlayerModelCommandsTest, SeekClampsTheFraction)
{
    struct Case {
        double fraction;
        QString sent;
    };
    // The fraction is held between 0 and 1 before it is multiplied by the duration of 200: 1.5
    // becomes 1 and sends 200, -0.2 becomes 0. Not-a-number also sends 0.
    const Case cases[] = {{1.5, QStringLiteral("seek 200")},
                          {-0.2, QStringLiteral("seek 0")},
                          {std::nan(""), QStringLiteral("seek 0")},
                          {0.25, QStringLiteral("seek 50")}};
    for (const Case& c : cases) {
        ModelHarness h;
        h.nowPlaying = systemReport(QStringLiteral("Song"));
        // The refusal ends the command right after the send, so no later passes are left waiting.
        // The position is in the log all the same, as it is written first.
        h.commandFailure = QStringLiteral("refused");
        auto model = h.make();
        h.refresh(*model);
        model->seek(c.fraction);
        h.settle();
        EXPECT_EQ(h.commands, QStringList{c.sent}) << c.fraction;
    }
}

TEST(PlayerModelCommandsTest, WithoutAReportNothingIsSent)
{
    ModelHarness h;
    auto model = h.make();
    // No refresh has run, so the model has no track to command and no duration to seek in. Both
    // calls return without marking a command as running.
    model->perform(Command::togglePlayback);
    model->seek(0.5);
    h.settle();
    EXPECT_TRUE(h.commands.isEmpty());
    EXPECT_FALSE(model->commandInFlight());
    EXPECT_EQ(model->title(), QStringLiteral("Versetide"));
    EXPECT_EQ(model->artist(), QString());
    EXPECT_EQ(model->repeatDescription(), QStringLiteral("Repeat off"));
}

TEST(PlayerModelCommandsTest, AdapterValues)
{
    ModelHarness h;
    MusicSnapshot song = systemReport(QStringLiteral("Song"));
    song.repeatOne = true;
    h.nowPlaying = song;
    auto model = h.make();
    h.refresh(*model);
    EXPECT_EQ(model->title(), QStringLiteral("Song"));
    EXPECT_EQ(model->artist(), QStringLiteral("Artist"));
    EXPECT_EQ(model->repeatDescription(), QStringLiteral("Repeat one"));
    EXPECT_TRUE(model->isPlaying());
    model->prepareForSleep();
    EXPECT_FALSE(model->isPlaying()) << "not playing while the system sleeps";

    struct Step {
        double start;
        double step;
        double expected;
    };
    // The scale stays between 0.6 and 1.8: 1.75 + 0.1 stops at 1.8 and 0.65 - 0.1 at 0.6. A step
    // of 0 resets it to 1 and does not leave it at 1.4.
    for (const Step& s : {Step{1.75, 0.1, 1.8}, Step{0.65, -0.1, 0.6}, Step{1.4, 0, 1}, Step{1, 0.1, 1.1}}) {
        model->setCinemaFontScale(s.start);
        model->adjustCinemaFontSize(s.step);
        EXPECT_DOUBLE_EQ(model->cinemaFontScale(), s.expected) << s.start << " " << s.step;
    }
}

TEST(PlayerModelCommandsTest, RepeatWordingAndAccountArtists)
{
    ModelHarness h;
    MusicSnapshot song = systemReport(QStringLiteral("Song"));
    song.repeatEnabled = true;
    h.nowPlaying = song;
    PlayerServices services = h.services();
    // Replaced before the model is built, which is why this test does not use make. The artists
    // named here take the place of the report's own "Artist".
    services.accountMatchingArtists = [](const MusicSnapshot&) {
        return std::optional<QString>(QStringLiteral("A, B"));
    };
    PlayerModel model(services, h.temp.defaults(), h.clock);
    h.refresh(model);
    EXPECT_EQ(model.repeatDescription(), QStringLiteral("Repeat all"));
    EXPECT_EQ(model.artist(), QStringLiteral("A, B"));
}

TEST(PlayerModelCommandsTest, DestroyingTheModelEndsARunningCommand)
{
    ModelHarness h;
    h.nowPlaying = systemReport(QStringLiteral("Song"));
    h.artworkAnswer = QImage(8, 8, QImage::Format_RGB32);
    h.artworkAnswer->fill(Qt::red);
    auto model = h.make();
    h.refresh(*model);
    // No timer may be left from the refresh, or the single one counted below could not be put down
    // to the command.
    ASSERT_EQ(h.clock.pendingTimers(), 0);
    model->perform(Command::togglePlayback);
    h.settle();
    ASSERT_EQ(h.passes, 2);
    ASSERT_EQ(h.clock.pendingTimers(), 1) << "the command sleeps before its second pass";
    model.reset();
    h.settle();
    EXPECT_EQ(h.clock.pendingTimers(), 0) << "its sleep ended with the model";
    // Past the whole schedule of the command: a pass that outlived the model would raise the
    // count.
    h.advance(1);
    EXPECT_EQ(h.passes, 2);
}
