/*
 * Runs a PlayerModelMenuHost between a real model and a real menu, in one test whose stages build
 * on each other. Model changes travel outward to the menu through the host's changed signal, while
 * commands travel back to the model, and window requests go to the callbacks or the model's
 * window.
 */
#include "shell/PlayerModelMenuHost.h"

#include "model/ModelHarness.h"
#include "shell/PlayerMenu.h"
#include "support/RecordingPlayerWindow.h"

#include <gtest/gtest.h>

using namespace vt;
using vt::test::ModelHarness;
using vt::test::RecordingPlayerWindow;

TEST(PlayerModelMenuHostTest, MenuFollowsTheModel)
{
    ModelHarness h;
    auto model = h.make();
    QStringList calls;
    PlayerModelMenuHost host(*model,
                             {
                                 [&](const QString& id) { calls.append(QStringLiteral("open ") + id); },
                                 [&] { calls.append(QStringLiteral("activate")); },
                                 [&] { calls.append(QStringLiteral("quit")); },
                             });
    // Built before any song is reported, so the title found later must have arrived through the
    // host.
    PlayerMenu menu(host);
    int changes = 0;
    QObject::connect(&host, &PlayerMenuHost::changed, [&] { ++changes; });
    EXPECT_FALSE(host.snapshot());
    EXPECT_FALSE(host.hasPlayerWindow());

    h.nowPlaying = vt::test::systemReport(QStringLiteral("Afterglow"));
    h.refresh(*model);
    EXPECT_EQ(changes, 1) << "the model's changes in one pass come as one";
    ASSERT_TRUE(host.snapshot());
    EXPECT_EQ(host.snapshot()->title, QStringLiteral("Afterglow"));
    EXPECT_TRUE(host.isPlaying());
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("Afterglow"));
    // A hidden action stays in actions(), so finding the text alone would not show that the user
    // sees it.
    EXPECT_TRUE(menu.actions().first()->isVisible());

    model->prepareForSleep();
    h.settle();
    EXPECT_FALSE(host.isPlaying()) << "asleep counts as not playing";

    // Sent while the model is still asleep: sleep changes what isPlaying() reports but does not
    // hold back the command.
    host.perform(PlayerMenuHost::Command::next);
    h.settle();
    EXPECT_EQ(h.commands, QStringList{QStringLiteral("next")});

    host.openWindow(QStringLiteral("player"));
    host.activate();
    host.terminate();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("open player"), QStringLiteral("activate"), QStringLiteral("quit")}));

    RecordingPlayerWindow window;
    model->setWindow(&window);
    h.settle();
    EXPECT_TRUE(host.hasPlayerWindow());
    host.showPlayer();
    EXPECT_EQ(window.orders, (QStringList{QStringLiteral("deminiaturize"), QStringLiteral("makeKeyAndOrderFront")}));

    // Also drops the model's pointer to the window before that local is destroyed.
    model.reset();
    EXPECT_FALSE(host.snapshot()) << "a host outliving its model reads nothing";
    EXPECT_FALSE(host.hasPlayerWindow());
    // Has no expectation of its own; returning normally with the model gone is the check.
    host.perform(PlayerMenuHost::Command::next);
}
