// The settings window wired to the shell's parts as the application wires
// them: the tray's and the player's menus open the scene, and the General
// page switches the shell's own login item.

#include "settings/GeneralSettings.h"
#include "settings/LiquidGlassSetting.h"
#include "settings/PlayerSettings.h"
#include "settings/SettingsScene.h"
#include "settings/SettingsSwitch.h"
#include "shell/XdgAutostartLoginItem.h"

#include "app/SettingsMenus.h"
#include "support/EventLoop.h"
#include "support/FakeSettingsHost.h"
#include "support/FixedAccessibility.h"
#include "support/FixedWorkspace.h"
#include "support/ManualFrameClock.h"
#include "support/RecordingUrlOpener.h"
#include "support/TempDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vt {
namespace {

// Drives the settings window through its own menus and widgets, with test doubles standing in for
// the services beneath it. The fixture owns those doubles, and services() bundles pointers to them
// for a SettingsScene made inside each test, so the scene is gone before they are. One test
// triggers the tray's and the player's menu items and follows a single window through closing and
// reopening. The other swaps the scripted login item for an XdgAutostartLoginItem over a temporary
// config folder, clicks the switch and looks for the entry on disk.
class SettingsWiringTest : public testing::Test {
protected:
    test::TempDefaults temp;
    test::FakeSettingsHost model;
    test::FakeSettingsPresence presence;
    test::ScriptedLaunchAtLogin login{SettingsLaunchAtLogin::Status::notRegistered};
    LiquidGlassSetting liquidGlass{temp.defaults()};
    test::ManualFrameClock frameClock;
    test::FixedWorkspace workspace;
    test::RecordingUrlOpener urls;
    test::FixedAccessibility accessibility;

    // Returned by value, so a test can change its copy before building the scene, while the
    // pointers inside still lead to the fixture's members.
    SettingsServices services()
    {
        return {.model = &model,
                .presence = &presence,
                .launchAtLogin = &login,
                .liquidGlass = &liquidGlass,
                .workspace = &workspace,
                .urlOpener = &urls,
                .frameClock = &frameClock};
    }
};

// The tray's "Settings…" and the player's "Versetide Settings…", wired as the
// application wires them, both open the scene's one window.
TEST_F(SettingsWiringTest, TheTrayAndThePlayerMenuOpenTheOneSceneWindow)
{
    SettingsScene scene(services(), nullptr, {}, &accessibility);
    test::SettingsMenus menus(scene, temp.defaults());
    QAction* traySettings = test::SettingsMenus::find(menus.tray, QStringLiteral("Settings…"));
    QAction* playerSettings = test::SettingsMenus::find(menus.playerActions, QStringLiteral("Versetide Settings…"));
    ASSERT_NE(traySettings, nullptr);
    ASSERT_NE(playerSettings, nullptr);
    EXPECT_EQ(scene.window(), nullptr) << "made on the first request";

    traySettings->trigger();
    ASSERT_NE(scene.window(), nullptr);
    // Kept to compare after each close: the window must outlive close(), because the same pointer
    // is both compared and used again below.
    PlayerSettings* window = scene.window();
    EXPECT_TRUE(window->isVisible());
    // Leaving the window on About gives the later check for General its meaning; otherwise the
    // page could simply have stayed where it was.
    window->showPage(SettingsPage::about);
    window->close();

    playerSettings->trigger();
    EXPECT_EQ(scene.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->page(), SettingsPage::general) << "the same window, started over";
    // Without its own action, the player's item asks for the window by name.
    menus.hooks.settingsAction = {};
    // The cleared hook is put to use by this rebuild, and the item is then looked up afresh
    // because playerSettings was found before it.
    menus.repopulate();
    window->close();
    test::SettingsMenus::find(menus.playerActions, QStringLiteral("Versetide Settings…"))->trigger();
    EXPECT_EQ(scene.window(), window);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SettingsWiringTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry)
{
    QTemporaryDir config;
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    // Set before the login item is constructed, so that its entry lands in the temporary folder
    // and not in the user's own configuration.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const QString entry = config.filePath(QStringLiteral("autostart/app.versetide.Versetide.desktop"));
    SettingsServices s = services();
    s.launchAtLogin = nullptr;
    s.loginItem = std::make_shared<XdgAutostartLoginItem>(QCoreApplication::applicationFilePath(), urls);
    SettingsScene scene(s, nullptr, {}, &accessibility);
    scene.open(SettingsPage::general);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(scene.window()));
    auto* page = qobject_cast<GeneralSettings*>(scene.window()->pageWidget());
    ASSERT_NE(page, nullptr);
    StartupSettings* startup = page->startup();
    SettingsSwitch* launch = startup->launchToggle()->switchControl();
    EXPECT_FALSE(launch->isChecked());

    QTest::mouseClick(launch, Qt::LeftButton);
    // Waits for both conditions while events run, so the file is looked for only once the switch
    // is on and accepts input again.
    ASSERT_TRUE(test::pumpUntil([&] { return launch->isEnabled() && launch->isChecked(); }));
    EXPECT_TRUE(QFile::exists(entry));
    EXPECT_FALSE(startup->approvalNote()->isVisible());
    EXPECT_FALSE(startup->errorNote()->isVisible());

    QTest::mouseClick(launch, Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return launch->isEnabled() && !launch->isChecked(); }));
    EXPECT_FALSE(QFile::exists(entry));

    // A file where the autostart folder belongs: the entry cannot be written.
    ASSERT_TRUE(QDir(config.filePath(QStringLiteral("autostart"))).removeRecursively());
    // With a plain file named autostart, no path below it can be created. The folder has to be
    // removed first, since a directory cannot be opened for writing.
    QFile blocker(config.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QTest::mouseClick(launch, Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return launch->isEnabled(); }));
    EXPECT_FALSE(launch->isChecked());
    EXPECT_TRUE(startup->errorNote()->isVisible());
    // Only the opening words are fixed; the remainder may vary with the cause, and the full text
    // is printed on a mismatch.
    EXPECT_TRUE(startup->errorNote()->text().startsWith(u"Could not update Launch at Login: "))
        << startup->errorNote()->text().toStdString();
    qputenv("XDG_CONFIG_HOME", savedConfig);
}

} // namespace
} // namespace vt
