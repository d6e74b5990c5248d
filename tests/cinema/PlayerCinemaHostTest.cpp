/*
 * Checks PlayerCinemaHost against a harness model in both directions. Model state comes out
 * through the host's getters, with changes gathered into one signal per settle, while seeks and
 * button clicks go in and show up as entries in the harness's command list. The second test puts a
 * real view on the host, so a click travels from button through host to model, and the model's
 * in-flight state comes back to disable the button.
 */
#include "cinema/PlayerCinemaHost.h"
#include "cinema/ArtworkOnlyView.h"
#include "cinema/CinemaTransportControls.h"
#include "cinema/TransportButton.h"

#include "model/ModelHarness.h"
#include "support/FixedAccessibility.h"
#include "support/ManualFrameClock.h"

#include <gtest/gtest.h>

using namespace vt;
using vt::test::ModelHarness;
using vt::test::systemReport;

TEST(PlayerCinemaHostTest, ReadsTheModelAndFoldsItsChangesIntoOne)
{
    ModelHarness h;
    h.nowPlaying = systemReport(QStringLiteral("Song"), true, 50);
    h.installed.insert(QStringLiteral("org.example.Player"),
                       QUrl::fromLocalFile(QStringLiteral("/apps/player.desktop")));
    auto model = h.make();
    PlayerCinemaHost host(*model, h.clock);
    int changes = 0;
    QObject::connect(&host, &CinemaHost::changed, [&] { ++changes; });

    // One pass publishes the song, the playing state and more; the views hear
    // once for them, and once more when the song's lyrics load has answered.
    h.refresh(*model);
    h.settle();
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(host.snapshot());
    EXPECT_EQ(host.title(), QStringLiteral("Song"));
    EXPECT_EQ(host.artist(), QStringLiteral("Artist"));
    EXPECT_TRUE(host.isPlaying());
    EXPECT_DOUBLE_EQ(host.duration(), 200);
    EXPECT_EQ(host.repeatDescription(), QStringLiteral("Repeat off"));
    EXPECT_DOUBLE_EQ(host.now(), h.clock.now());
    EXPECT_NEAR(host.interpolatedPosition(host.now()), 50, 1e-6);
    EXPECT_EQ(host.playingApplicationURL(), QUrl::fromLocalFile(QStringLiteral("/apps/player.desktop")));

    // Two opposite writes before settling add one signal together: the count stays 2, then becomes
    // 3.
    model->setMediaControlsVisible(false);
    model->setMediaControlsVisible(true);
    EXPECT_EQ(changes, 2);
    h.settle();
    EXPECT_EQ(changes, 3);

    // The argument is a fraction of the duration: 0.5 of 200 gives the command "seek 100".
    host.seek(0.5);
    h.settle();
    EXPECT_EQ(h.commands, QStringList{QStringLiteral("seek 100")});

    QList<QUrl> opened;
    // Replacing the opener records the URL in the list instead of launching anything.
    host.setApplicationOpener([&](const QUrl& url) { opened.append(url); });
    host.openApplication(*host.playingApplicationURL());
    EXPECT_EQ(opened, (QList{QUrl::fromLocalFile(QStringLiteral("/apps/player.desktop"))}));
}

TEST(PlayerCinemaHostTest, TransportOverTheModelSendsOneCommandAtATime)
{
    ModelHarness h;
    h.nowPlaying = systemReport(QStringLiteral("Song"));
    auto model = h.make();
    h.refresh(*model);
    PlayerCinemaHost host(*model, h.clock);
    // Declared before the view, which holds pointers to them, so they are destroyed after it.
    test::ManualFrameClock frames;
    test::FixedAccessibility accessibility;
    ArtworkOnlyView view(host, &frames, &accessibility);
    view.resize(900, 620);

    TransportButton* play = view.transport()->playPauseButton();
    play->click();
    EXPECT_TRUE(model->commandInFlight());
    h.settle();
    EXPECT_FALSE(play->isEnabled()) << "the row waits for the command";
    // Qt's click() does nothing on a disabled button, so the command list still has one entry.
    play->click();
    h.settle();
    EXPECT_EQ(h.commands, QStringList{QStringLiteral("togglePlayback")});
    h.advance(0.6);
    EXPECT_FALSE(model->commandInFlight());
    EXPECT_TRUE(play->isEnabled());
}
