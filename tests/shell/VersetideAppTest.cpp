/*
 * Puts the whole application object together with a test model, a temporary store and a recording
 * activation policy, and checks what the menu bar item, the player panel, the reopen path and the
 * menu do. Construction sets up the menu bar item from the stored location; the panel comes later,
 * through launch(), reopen() or the "Show Player" item, whichever is first. After that each of
 * these paths shows the same panel again. The policy records what was applied and which windows it
 * was given, so the tests can tell a window shown again from one made twice.
 */
#include "shell/VersetideApp.h"

#include "model/ModelHarness.h"
#include "shell/MenuBarExtra.h"
#include "shell/PlayerMenu.h"
#include "shell/PlayerOverlayPanel.h"
#include "support/RecordingActivationPolicy.h"

#include <QMenu>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::ModelHarness;
using vt::test::RecordingActivationPolicy;
using Policy = ActivationPolicy::Policy;

namespace {

// Members are destroyed from the last to the first, so the application goes before the settings
// widget, the policy and the model it refers to.
struct AppFixture {
    ModelHarness h;
    std::unique_ptr<PlayerModel> model;
    RecordingActivationPolicy policy;
    int settingsBuilt = 0;
    std::unique_ptr<QWidget> settings;
    std::unique_ptr<VersetideApp> app;

    // Without a value the key stays unset, as on a first start. A value is written before the
    // application is made, since the menu bar item already follows it at construction.
    explicit AppFixture(std::optional<QString> storedLocation = std::nullopt)
    {
        if (storedLocation) {
            h.temp.defaults().set(QString::fromLatin1(AppPresence::locationKey), *storedLocation);
        }
        model = h.make();
        VersetideApp::Scenes scenes;
        // The fixture owns the settings widget and hands out a plain pointer. The counter goes up
        // when a widget is made, not when the scene is asked for. The closure holds this, so the
        // fixture must not change its address.
        scenes.settings = [this](VersetideApp&) {
            if (!settings) {
                ++settingsBuilt;
                settings = std::make_unique<QWidget>();
            }
            return settings.get();
        };
        app = std::make_unique<VersetideApp>(*model, h.temp.defaults(), h.clock, policy, std::move(scenes));
    }

    // Looks up a visible menu item by its exact text, or gives null. The signal is emitted by hand
    // because the menu is never opened here, and it gives the menu its chance to bring the items
    // up to date before they are searched.
    QAction* menuItem(const QString& text)
    {
        PlayerMenu& menu = app->menuBarExtra().menu();
        emit menu.aboutToShow();
        for (QAction* action : menu.actions()) {
            if (action->isVisible() && action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }
};

} // namespace

TEST(VersetideAppTest, MenuBarItemFollowsThePresence)
{
    struct Case {
        std::optional<QString> stored;
        bool inserted;
    };
    // An unset location and an unknown one such as "sidebar" both leave the item in the menu bar;
    // "dock" alone takes it out.
    const Case cases[] = {
        {std::nullopt, true},
        {QStringLiteral("menuBar"), true},
        {QStringLiteral("both"), true},
        {QStringLiteral("dock"), false},
        {QStringLiteral("sidebar"), true},
    };
    for (const Case& c : cases) {
        AppFixture f(c.stored);
        EXPECT_EQ(f.app->menuBarExtra().isInserted(), c.inserted)
            << c.stored.value_or(QStringLiteral("-")).toStdString();
    }

    AppFixture f;
    MenuBarExtra& item = f.app->menuBarExtra();
    EXPECT_EQ(item.icon().toolTip(), QStringLiteral("Versetide"));
    EXPECT_FALSE(item.icon().icon().isNull());
    EXPECT_EQ(item.icon().contextMenu(), &item.menu());
    EXPECT_TRUE(f.policy.applied.isEmpty()) << "nothing is applied before the player appears";

    f.app->presence().setLocation(AppLocation::dock);
    EXPECT_FALSE(item.isInserted());
    f.app->presence().setLocation(AppLocation::menuBar);
    EXPECT_TRUE(item.isInserted());
    // The latest entry is compared, because each change of location may add to the list.
    EXPECT_EQ(f.policy.applied.last(), Policy::accessory);
    // Removing the item leaves the taskbar; adding it again gives both.
    f.app->presence().setMenuBarInserted(false);
    EXPECT_EQ(f.app->presence().location(), AppLocation::dock);
    EXPECT_FALSE(item.isInserted());
    f.app->presence().setMenuBarInserted(true);
    // Adding the item back does not undo its removal: the location was menuBar before, went to
    // dock, and now becomes both, so the taskbar entry is kept.
    EXPECT_EQ(f.app->presence().location(), AppLocation::both);
    EXPECT_TRUE(item.isInserted());
}

TEST(VersetideAppTest, PlayerSceneAppearsOnce)
{
    AppFixture f(QStringLiteral("menuBar"));
    // Making the application builds no panel, gives the delegate no player and watches no
    // shortcuts; all three wait for launch().
    EXPECT_EQ(f.app->playerPanel(), nullptr);
    EXPECT_EQ(f.app->delegate().player(), nullptr);
    EXPECT_FALSE(f.app->shortcuts().isMonitoring());

    f.app->launch();
    PlayerOverlayPanel* panel = f.app->playerPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(f.model->window(), &panel->playerWindow()) << "the panel is handed to the model";
    EXPECT_NE(panel->content(), nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(f.app->delegate().player(), f.model.get());
    // Compares the whole list, so a policy applied twice during launch would fail here too.
    EXPECT_EQ(f.policy.applied, QList<Policy>{Policy::accessory}) << "the stored presence is applied";
    EXPECT_TRUE(f.policy.windows.contains(panel));
    EXPECT_TRUE(f.app->shortcuts().isMonitoring());
    EXPECT_EQ(f.settingsBuilt, 0) << "the settings open only on request";

    // Hidden ("Hide widget"), the player is shown again, never made twice.
    panel->playerWindow().close();
    EXPECT_FALSE(panel->isVisible());
    f.app->openWindow(QStringLiteral("player"));
    EXPECT_EQ(f.app->playerPanel(), panel);
    EXPECT_TRUE(panel->isVisible());
    // Showing the panel again must not hand it to the policy a second time.
    EXPECT_EQ(f.policy.windows.count(panel), 1);
}

TEST(VersetideAppTest, ReopenShowsThePlayerOnceItExists)
{
    // The delegate on its own: the default reopen until a player with a
    // window is known.
    {
        ModelHarness h;
        auto model = h.make();
        VersetideAppDelegate delegate;
        // True leaves the reopening to the default handling; false, as seen further down, means
        // the delegate has shown the player itself.
        EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
        delegate.setPlayer(model.get());
        EXPECT_TRUE(delegate.applicationShouldHandleReopen(false)) << "no panel yet";
        // Destroys the model while the delegate still knows it. The delegate has to notice, or the
        // next reopen would reach through a dangling pointer.
        model.reset();
        EXPECT_EQ(delegate.player(), nullptr) << "the player is held weakly";
        EXPECT_TRUE(delegate.applicationShouldHandleReopen(true));
    }

    AppFixture f;
    // Before the player appeared, reopening opens the player scene.
    f.app->reopen();
    PlayerOverlayPanel* panel = f.app->playerPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());

    // Afterwards it shows the same panel, also while no song plays.
    ASSERT_FALSE(f.model->snapshot());
    panel->playerWindow().close();
    // Asks the delegate directly, and false goes together with the panel being visible again. The
    // second round below goes through reopen() and must end with the same panel.
    EXPECT_FALSE(f.app->delegate().applicationShouldHandleReopen(false));
    EXPECT_TRUE(panel->isVisible());
    panel->playerWindow().close();
    f.app->reopen();
    EXPECT_EQ(f.app->playerPanel(), panel);
    EXPECT_TRUE(panel->isVisible());
}

TEST(VersetideAppTest, MenuBarMenuActsOnTheApplication)
{
    AppFixture f;
    // The report is put in place first and then read by the refresh; until that runs the model
    // knows nothing of the song, and the menu could not list its title and artist.
    f.h.nowPlaying = vt::test::systemReport(QStringLiteral("Afterglow"));
    f.h.nowPlaying->artist = QStringLiteral("Neon Atlas");
    f.h.refresh(*f.model);
    ASSERT_NE(f.menuItem(QStringLiteral("Afterglow")), nullptr);
    ASSERT_NE(f.menuItem(QStringLiteral("Neon Atlas")), nullptr);
    EXPECT_TRUE(f.menuItem(QStringLiteral("Pause"))->isEnabled());

    // "Show Player" before the panel exists opens the player scene.
    f.menuItem(QStringLiteral("Show Player"))->trigger();
    PlayerOverlayPanel* panel = f.app->playerPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    panel->playerWindow().close();
    // The item is looked up anew each time, so the menu is refreshed before it is triggered, and
    // no action pointer is kept across a refresh.
    f.menuItem(QStringLiteral("Show Player"))->trigger();
    EXPECT_EQ(f.app->playerPanel(), panel);
    EXPECT_TRUE(panel->isVisible());

    // "Settings…" builds the settings window once, then brings it back.
    f.menuItem(QStringLiteral("Settings…"))->trigger();
    QWidget* settings = f.app->settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_TRUE(f.policy.windows.contains(settings));
    // Hidden, not destroyed, so the next "Settings…" can bring back the same widget; the pointer
    // and the count of one below confirm it.
    settings->hide();
    f.menuItem(QStringLiteral("Settings…"))->trigger();
    EXPECT_EQ(f.app->settingsWindow(), settings);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(f.settingsBuilt, 1);

    // Shown twice but handed to the policy once, the same rule as for the player panel.
    EXPECT_EQ(f.policy.windows.count(settings), 1);
}
