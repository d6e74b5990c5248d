/*
 * Drives the General page of the settings window with mouse clicks and checks what reaches the
 * objects behind it. A test fills a SettingsServices bundle, opens the page with it, clicks a
 * control and compares the recorded writes, requests or URLs with the state of the widgets.
 * Changes also run the other way: a fake or a window activation brings in a new state and the
 * widgets must follow. Some tests use only the fixture's fakes, while others put in a real
 * collaborator, such as the MPRIS automation or AppPresence over temporary defaults. Replies that
 * come later are awaited with pumpUntil before the result is checked.
 */
#include "settings/GeneralSettings.h"
#include "settings/DefaultPlayerSettings.h"
#include "settings/LiquidGlassSetting.h"
#include "settings/PlayerSettings.h"
#include "settings/SettingsChoices.h"
#include "settings/SettingsDisclosure.h"
#include "settings/SettingsSwitch.h"

#include "appstate/AppPresence.h"
#include "platform/AppleEventTransport.h"
#include "platform/Workspace.h"

#include "core/PlatformWording.h"

#include "support/EventLoop.h"
#include "support/FakeMprisPlayer.h"
#include "support/FakeSettingsHost.h"
#include "support/FixedAccessibility.h"
#include "support/FixedWorkspace.h"
#include "support/ManualClock.h"
#include "support/ManualFrameClock.h"
#include "support/RecordingActivationPolicy.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedLoginItem.h"
#include "support/TempDefaults.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace vt {
namespace {

using Status = SettingsLaunchAtLogin::Status;
using Location = SettingsPresence::Location;
using Player = NativePlayerAutomation::Player;

// Member order matters here. The liquidGlass setting is built from temp, so temp has to come
// first, and window comes last so that it is destroyed before the fixture members its services
// point to.
class GeneralSettingsTest : public testing::Test {
protected:
    test::FakeSettingsHost model;
    test::FakeSettingsPresence presence;
    test::ScriptedLaunchAtLogin login{Status::notRegistered};
    test::TempDefaults temp;
    LiquidGlassSetting liquidGlass{temp.defaults()};
    test::ManualFrameClock frameClock;
    test::FixedWorkspace fixedWorkspace;
    test::RecordingUrlOpener urls;
    test::FixedAccessibility accessibility;
    std::unique_ptr<PlayerSettings> window;

    // The bundle holds plain pointers to fixture members, so it must not outlive the test. A null
    // workspace falls back to fixedWorkspace, while a null automation is passed on as null.
    SettingsServices services(NativePlayerAutomation* automation = nullptr, Workspace* workspace = nullptr)
    {
        return {.model = &model,
                .presence = &presence,
                .launchAtLogin = &login,
                .liquidGlass = &liquidGlass,
                .automation = automation,
                .workspace = workspace ? workspace : &fixedWorkspace,
                .urlOpener = &urls,
                .frameClock = &frameClock};
    }

    // Returns null when the page shown is not a GeneralSettings, because qobject_cast checks the
    // type. The pointer belongs to the current window and dangles once window is reset or replaced
    // by another call.
    GeneralSettings* open(const SettingsServices& s)
    {
        window = std::make_unique<PlayerSettings>(s, &accessibility);
        window->showPage(SettingsPage::general);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return qobject_cast<GeneralSettings*>(window->pageWidget());
    }
};

TEST_F(GeneralSettingsTest, OpeningThePageWritesNothing)
{
    GeneralSettings* page = open(services());
    ASSERT_NE(page, nullptr);
    // Lets queued events run first, so a write that the page posts for later would be caught by
    // the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.writes.isEmpty()) << model.writes.join(u',').toStdString();
    EXPECT_TRUE(presence.assignments.isEmpty());
    EXPECT_TRUE(login.requests.isEmpty());
    // The key stays absent: showing the switch must not store its default value.
    EXPECT_FALSE(temp->contains(LiquidGlassSetting::key));
    // Showing the startup group reads the login item's status once more.
    EXPECT_GE(login.refreshes, 1);
    EXPECT_FALSE(page->startup()->playerAppears()->isExpanded());
}

TEST_F(GeneralSettingsTest, LaunchAtLoginFollowsTheLoginItem)
{
    // Sets the status before the page exists, so the page has to pick it up while opening and not
    // from a later change.
    login.complete(Status::requiresApproval);
    GeneralSettings* page = open(services());
    StartupSettings* startup = page->startup();
    SettingsSwitch* launch = startup->launchToggle()->switchControl();
    // A login item that waits for approval counts as switched on. Only the note and the button
    // tell it apart from an enabled one.
    EXPECT_TRUE(launch->isChecked());
    EXPECT_TRUE(startup->approvalNote()->isVisible());
    EXPECT_TRUE(startup->openLoginItemsButton()->isVisible());
    EXPECT_FALSE(startup->errorNote()->isVisible());
    QTest::mouseClick(startup->openLoginItemsButton(), Qt::LeftButton);
    EXPECT_EQ(login.openedLoginItems, 1);

    // Off while waiting for approval: the change runs with the switch held.
    QTest::mouseClick(launch, Qt::LeftButton);
    // The switch was on, so the click asks for false. The request is recorded at once, but the
    // status changes only when complete() is called.
    EXPECT_EQ(login.requests, QList<bool>{false});
    EXPECT_FALSE(launch->isEnabled());
    EXPECT_TRUE(launch->isChecked()) << "the switch waits for the status read back";
    login.complete(Status::notRegistered);
    EXPECT_TRUE(launch->isEnabled());
    EXPECT_FALSE(launch->isChecked());
    EXPECT_FALSE(startup->approvalNote()->isVisible());
    EXPECT_FALSE(startup->openLoginItemsButton()->isVisible());

    // A failure shows its sentence until the next attempt starts.
    QTest::mouseClick(launch, Qt::LeftButton);
    // The attempt fails and the status stays notRegistered, so the switch remains off and can be
    // clicked again. The tags in the message show that the note prints system text literally.
    login.complete(Status::notRegistered, QStringLiteral("Could not update Launch at Login: <b>denied</b>"));
    EXPECT_TRUE(startup->errorNote()->isVisible());
    EXPECT_EQ(startup->errorNote()->text(), QStringLiteral("Could not update Launch at Login: <b>denied</b>"));
    EXPECT_EQ(startup->errorNote()->textFormat(), Qt::PlainText);
    // No reply has come yet when the next line looks, so it is the click itself that clears the
    // old error.
    QTest::mouseClick(launch, Qt::LeftButton);
    EXPECT_FALSE(startup->errorNote()->isVisible());
    login.complete(Status::enabled);
    EXPECT_TRUE(launch->isChecked());
    // One request for each of the three clicks: off, the failed on, and the second try.
    EXPECT_EQ(login.requests, (QList<bool>{false, true, true}));

    // Approved elsewhere: the window's return brings the new status in.
    login.complete(Status::requiresApproval);
    // Changes only what the system would answer and notifies nobody, so the page can learn of it
    // only by asking again.
    login.systemStatus = Status::enabled;
    QEvent activate(QEvent::WindowActivate);
    // sendEvent delivers the event before it returns, so the checks can follow without waiting.
    QApplication::sendEvent(window.get(), &activate);
    EXPECT_TRUE(launch->isChecked());
    EXPECT_FALSE(startup->approvalNote()->isVisible());
}

TEST_F(GeneralSettingsTest, VisibilityChoiceWritesThePresenceOnEveryClick)
{
    GeneralSettings* page = open(services());
    SettingsChoices* choice = page->visibilityChoice();
    EXPECT_EQ(choice->accessibleName(), QStringLiteral("Show Versetide in"));
    EXPECT_EQ(choice->selection().value<Location>(), Location::both);
    // Tile 1 stands for the Dock and tile 0 for the menu bar. Clicking tile 1 twice must give two
    // assignments, so a click on the tile already chosen is not dropped.
    QTest::mouseClick(choice->tile(1), Qt::LeftButton);
    QTest::mouseClick(choice->tile(1), Qt::LeftButton);
    QTest::mouseClick(choice->tile(0), Qt::LeftButton);
    EXPECT_EQ(presence.assignments, (QList<Location>{Location::dock, Location::dock, Location::menuBar}));
    // Changed elsewhere: the highlight follows.
    presence.setLocation(Location::both);
    EXPECT_TRUE(choice->tile(2)->isChecked());
    EXPECT_EQ(choice->tile(0)->text(), PlatformWording::menuBarOnly());
    EXPECT_EQ(choice->tile(1)->text(), PlatformWording::dockOnly());
    EXPECT_EQ(choice->tile(2)->text(), QStringLiteral("Both"));
}

TEST_F(GeneralSettingsTest, LiquidGlassSwitchTurnsTheWindowSolidAtOnce)
{
    // Set before the window opens, because reduced transparency would make it solid whatever the
    // switch says.
    accessibility.setReduceTransparency(false);
    GeneralSettings* page = open(services());
    SettingsSwitch* glass = page->liquidGlassToggle()->switchControl();
    EXPECT_TRUE(glass->isChecked());
    EXPECT_TRUE(window->glass());
    QTest::mouseClick(glass, Qt::LeftButton);
    // The click has to reach both the stored defaults and the open window before the next lines
    // run; nothing is pumped or reopened in between.
    EXPECT_EQ(temp->optionalBoolean(LiquidGlassSetting::key), false);
    EXPECT_FALSE(window->glass());
    QTest::mouseClick(glass, Qt::LeftButton);
    EXPECT_TRUE(window->glass());
    // The system setting overrides the look but not the choice: the window turns solid while the
    // switch stays on, so the user's preference is kept.
    accessibility.setReduceTransparency(true);
    EXPECT_FALSE(window->glass());
    EXPECT_TRUE(glass->isChecked());
}

TEST_F(GeneralSettingsTest, MusicPlayerChoiceIntegrationAndManage)
{
    GeneralSettings* page = open(services());
    DefaultPlayerSettings* card = page->defaultPlayer();
    SettingsChoices* choice = card->playerChoice();
    // Stops the test here if the count differs, since the lines below index options 1 and 2
    // directly.
    ASSERT_EQ(choice->options().size(), 3);
    EXPECT_EQ(choice->options()[1].appIcon, QStringLiteral("com.apple.Music"));
    EXPECT_TRUE(choice->options()[2].spotifyIcon);
    QTest::mouseClick(choice->tile(2), Qt::LeftButton);
    // Choosing a player writes the provider and nothing else. Integration is not enabled and no
    // permission message appears until a button asks for it.
    EXPECT_EQ(model.writes, QStringList{QStringLiteral("provider=spotify")});
    EXPECT_TRUE(card->permissionMessage().isEmpty());
    EXPECT_FALSE(card->permissionNote()->isVisible());

    EXPECT_TRUE(card->enableButton()->isVisible());
    EXPECT_FALSE(card->enabledLabel()->isVisible());
    QTest::mouseClick(card->enableButton(), Qt::LeftButton);
    EXPECT_EQ(model.writes.last(), QStringLiteral("enable=true"));
    EXPECT_FALSE(card->enableButton()->isVisible());
    EXPECT_TRUE(card->enabledLabel()->isVisible());

    // This is not a template, so both branches have to compile on every platform even though only
    // one of them runs.
    if constexpr (PlatformWording::macWording) {
        QTest::mouseClick(card->manageButton(), Qt::LeftButton);
        ASSERT_EQ(urls.opened().size(), 1);
        EXPECT_EQ(urls.opened()[0].toString(),
                  QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation"));
    } else {
        // The desktop has no pane to open: no button offers one.
        EXPECT_EQ(card->manageButton(), nullptr);
        // Searches all buttons of the card by text, so a Manage button that the accessor does not
        // return would be found too.
        for (const QPushButton* button : card->findChildren<QPushButton*>()) {
            EXPECT_NE(button->text(), QStringLiteral("Manage…"));
        }
        EXPECT_TRUE(urls.opened().isEmpty());
    }
}

TEST_F(GeneralSettingsTest, PermissionFollowsTheMprisPlayerOnTheSessionBus)
{
    // The platform's own: the MPRIS names on this test's session bus.
    GeneralSettings* page = open(services(&NativePlayerAutomation::shared(), &Workspace::system()));
    DefaultPlayerSettings* card = page->defaultPlayer();

    // No Spotify player is on the bus yet, so the request ends with a sentence telling the user to
    // open it, and the button stays enabled for another try.
    QTest::mouseClick(card->allowButton(Player::spotify), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return !card->permissionMessage().isEmpty(); }));
    EXPECT_EQ(card->permissionMessage(), QStringLiteral("Open Spotify first, then try again."));
    EXPECT_TRUE(card->allowButton(Player::spotify)->isEnabled());
    EXPECT_TRUE(card->permissionNote()->isVisible());

    // The desktop has no Music app: its button asks nothing.
    EXPECT_FALSE(card->allowButton(Player::music)->isEnabled());

    // Has to be registered before the second click, as the request looks for the player on the
    // bus.
    test::FakeMprisPlayer spotify(QStringLiteral("spotify"), QStringLiteral("Spotify"), QStringLiteral("spotify"));
    ASSERT_TRUE(spotify.isRegistered());
    QTest::mouseClick(card->allowButton(Player::spotify), Qt::LeftButton);
    // Waits for the exact sentence. Waiting for any text could end at once on the message left by
    // the first try.
    ASSERT_TRUE(
        test::pumpUntil([&] { return card->permissionMessage() == QStringLiteral("Spotify control is allowed."); }));
    EXPECT_FALSE(card->requestingPermission());
    EXPECT_TRUE(card->allowButton(Player::spotify)->isEnabled());
    EXPECT_FALSE(card->allowButton(Player::music)->isEnabled());
    // A single write after two clicks: the first try changed nothing, and only the allowed one
    // enabled integration.
    EXPECT_EQ(model.writes, QStringList{QStringLiteral("enable=true")});
    EXPECT_TRUE(card->enabledLabel()->isVisible());
}

TEST_F(GeneralSettingsTest, ADeclinedPromptShowsTheSentenceAndLeavesIntegrationAlone)
{
    // The promise holds the permission reply back until the test sets it, so the waiting state can
    // be examined. The future is shared because the lambda keeps a copy and calls get() on it as a
    // const capture, which a plain std::future does not allow.
    std::promise<std::int32_t> answer;
    std::shared_future<std::int32_t> answered = answer.get_future().share();
    test::ManualClock clock;
    // The callback blocks in get(), so it has to run away from the test's thread. On the same
    // thread the set_value below would never be reached.
    NativePlayerAutomation automation(AppleEventTransport::system(), clock, {},
                                      [answered](const QString& bundle, bool ask) {
                                          EXPECT_EQ(bundle, QStringLiteral("com.spotify.client"));
                                          EXPECT_TRUE(ask);
                                          return answered.get();
                                      });
    // Lists Spotify as running before the click, so that the request gets as far as the permission
    // callback.
    fixedWorkspace.setRunning({QStringLiteral("com.spotify.client")});
    GeneralSettings* page = open(services(&automation));
    DefaultPlayerSettings* card = page->defaultPlayer();

    QTest::mouseClick(card->allowButton(Player::spotify), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return card->requestingPermission(); }));
    EXPECT_EQ(card->permissionMessage(), PlatformWording::waitingForPermission());
    // One open request disables both Allow buttons, so a second one cannot start until the first
    // is answered.
    EXPECT_FALSE(card->allowButton(Player::music)->isEnabled());
    EXPECT_FALSE(card->allowButton(Player::spotify)->isEnabled());

    // A nonzero reply is a refusal. The sentence takes the player's name first and the code
    // second, here Spotify and -1743, and neither writes nor stored settings change.
    answer.set_value(-1743);
    ASSERT_TRUE(test::pumpUntil([&] { return !card->requestingPermission(); }));
    EXPECT_EQ(card->permissionMessage(),
              PlatformWording::permissionRefused().arg(QStringLiteral("Spotify")).arg(-1743));
    EXPECT_TRUE(card->allowButton(Player::spotify)->isEnabled());
    // Only the wording for the Mac gets the Music button back; elsewhere it stays disabled after
    // the request as well.
    EXPECT_EQ(card->allowButton(Player::music)->isEnabled(), PlatformWording::macWording);
    EXPECT_TRUE(model.writes.isEmpty());
    EXPECT_FALSE(model.stored.directIntegration);
}

TEST_F(GeneralSettingsTest, AReplyAfterTheCardIsGoneStillEnablesTheModel)
{
    std::promise<std::int32_t> answer;
    std::shared_future<std::int32_t> answered = answer.get_future().share();
    test::ManualClock clock;
    NativePlayerAutomation automation(AppleEventTransport::system(), clock, {},
                                      [answered](const QString&, bool) { return answered.get(); });
    fixedWorkspace.setRunning({QStringLiteral("com.spotify.client")});
    GeneralSettings* page = open(services(&automation));
    DefaultPlayerSettings* card = page->defaultPlayer();
    QTest::mouseClick(card->allowButton(Player::spotify), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return card->requestingPermission(); }));
    // Destroys the card while the callback is still blocked. From here on page and card dangle, so
    // the test looks only at the model.
    window.reset();
    // Zero means allowed. The write has to reach the model without going through the card, which
    // no longer exists.
    answer.set_value(0);
    ASSERT_TRUE(test::pumpUntil([&] { return model.stored.directIntegration; }));
    EXPECT_EQ(model.writes, QStringList{QStringLiteral("enable=true")});
}

TEST_F(GeneralSettingsTest, ApprovalAndASlowUnregisterAgainstAScriptedLoginItem)
{
    // Shared between the test and the services, so the test can still change the item after the
    // page has taken it.
    auto item = std::make_shared<test::ScriptedLoginItem>();
    item->current = LoginItemStatus::requiresApproval;
    // Keeps the unregister call pending until release(), which gives the test time to see the
    // disabled switch.
    item->holdUnregister = true;
    SettingsServices s = services();
    // With no launchAtLogin object given, the page works from the login item set on the next line.
    s.launchAtLogin = nullptr;
    s.loginItem = item;
    GeneralSettings* page = open(s);
    StartupSettings* startup = page->startup();
    SettingsSwitch* launch = startup->launchToggle()->switchControl();
    EXPECT_TRUE(launch->isChecked());
    EXPECT_TRUE(startup->approvalNote()->isVisible());
    QTest::mouseClick(startup->openLoginItemsButton(), Qt::LeftButton);
    EXPECT_TRUE(item->calls.contains(QStringLiteral("openFolder")));

    QTest::mouseClick(launch, Qt::LeftButton);
    // Waits until the unregister call is really in progress; checking the switch earlier would
    // prove nothing about a slow call.
    ASSERT_TRUE(test::pumpUntil([&] { return item->holding(); }));
    EXPECT_FALSE(launch->isEnabled());
    item->release();
    ASSERT_TRUE(test::pumpUntil([&] { return launch->isEnabled(); }));
    EXPECT_FALSE(launch->isChecked());
    EXPECT_FALSE(startup->approvalNote()->isVisible());
    EXPECT_FALSE(startup->openLoginItemsButton()->isVisible());

    // Approved elsewhere while the window was away.
    item->current = LoginItemStatus::enabled;
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(window.get(), &activate);
    EXPECT_TRUE(launch->isChecked());
}

TEST_F(GeneralSettingsTest, VisibilityIsStoredAsAppLocationByThePresence)
{
    // Declared before appPresence, which uses the policy and so must be destroyed first.
    test::RecordingActivationPolicy policy;
    AppPresence appPresence(temp.defaults(), policy);
    SettingsServices s = services();
    s.presence = nullptr;
    s.appPresence = &appPresence;
    GeneralSettings* page = open(s);
    SettingsChoices* choice = page->visibilityChoice();
    EXPECT_TRUE(choice->tile(2)->isChecked());
    // The tile for both is checked although nothing is stored: it is the default, and showing it
    // must not write it.
    EXPECT_FALSE(temp->contains(QStringLiteral("appLocation")));

    QTest::mouseClick(choice->tile(1), Qt::LeftButton);
    // Reads through reopened defaults, so the value must have reached the storage and not just the
    // object in memory.
    EXPECT_EQ(temp.reopen()->string(QStringLiteral("appLocation")), QStringLiteral("dock"));
    QTest::mouseClick(choice->tile(0), Qt::LeftButton);
    EXPECT_EQ(temp.reopen()->string(QStringLiteral("appLocation")), QStringLiteral("menuBar"));
    // Choosing the menu bar alone also switches the activation policy to accessory, which keeps
    // the app out of the Dock.
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::accessory);
    appPresence.setLocation(AppLocation::both);
    EXPECT_TRUE(choice->tile(2)->isChecked());
}

} // namespace
} // namespace vt
