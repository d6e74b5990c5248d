// The controls this build cannot serve say so and do nothing, and the values
// stored for them stay as they are: the Apple Music choice and its button,
// the full-screen switch, the About page's media-session row, and the
// launch-at-login entry that the desktop turned off.

#include "core/PlatformWording.h"
#include "model/PlayerModel.h"
#include "settings/AboutSettings.h"
#include "settings/DefaultPlayerSettings.h"
#include "settings/FloatingPlayerSettings.h"
#include "settings/GeneralSettings.h"
#include "settings/LiquidGlassSetting.h"
#include "settings/PlayerModelSettingsHost.h"
#include "settings/PlayerSettings.h"
#include "settings/SettingsChoices.h"
#include "settings/SettingsInformation.h"
#include "settings/SettingsLink.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsScene.h"
#include "settings/SettingsSwitch.h"
#include "shell/XdgAutostartLoginItem.h"

#include "support/FakeSettingsHost.h"
#include "support/FixedAccessibility.h"
#include "support/FixedWorkspace.h"
#include "support/ManualClock.h"
#include "support/ManualFrameClock.h"
#include "support/RecordingUrlOpener.h"
#include "support/TempDefaults.h"
#include "support/ViewShots.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace vt {
namespace {

const QByteArray hiddenEntry = "[Desktop Entry]\nType=Application\nName=Versetide\nHidden=true\n";

class UnavailableControlsTest : public testing::Test {
protected:
    UnavailableControlsTest() : m_savedConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QDir().mkpath(m_config.filePath(QStringLiteral("autostart")));
        QFile entry(entryPath());
        EXPECT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(hiddenEntry);
        entry.close();

        // The choices a Mac wrote, or an earlier build.
        temp->set(QStringLiteral("provider"), QStringLiteral("appleMusic"));
        temp->set(QStringLiteral("showInFullScreenSpaces"), true);
        model = std::make_unique<PlayerModel>(PlayerServices{}, temp.defaults(), clock);
        host = std::make_unique<PlayerModelSettingsHost>(*model);
        // After the start's own write of the lyrics style.
        stored = temp.fileContents();
    }
    ~UnavailableControlsTest() override { qputenv("XDG_CONFIG_HOME", m_savedConfig); }

    QString entryPath() const { return m_config.filePath(QStringLiteral("autostart/app.versetide.Versetide.desktop")); }

    SettingsServices services()
    {
        return {.model = host.get(),
                .presence = &presence,
                .loginItem = std::make_shared<XdgAutostartLoginItem>(QCoreApplication::applicationFilePath(), urls),
                .liquidGlass = &liquidGlass,
                .workspace = &workspace,
                .urlOpener = &urls,
                .frameClock = &frameClock};
    }

    // Shows the page's part a person would scroll to, for a look.
    static void shoot(PlayerSettings& window, QWidget& part, const QString& name)
    {
        QCoreApplication::processEvents();
        for (QWidget* holder = part.parentWidget(); holder; holder = holder->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(holder)) {
                scroll->verticalScrollBar()->setValue(part.mapTo(scroll->widget(), QPoint()).y() - 20);
                break;
            }
        }
        test::saveViewShot(window.grab().toImage(), name);
    }

    QTemporaryDir m_config;
    QByteArray m_savedConfig;
    test::TempDefaults temp;
    QByteArray stored;
    test::ManualClock clock;
    std::unique_ptr<PlayerModel> model;
    std::unique_ptr<PlayerModelSettingsHost> host;
    test::FakeSettingsPresence presence;
    LiquidGlassSetting liquidGlass{temp.defaults()};
    test::ManualFrameClock frameClock;
    test::FixedWorkspace workspace;
    test::RecordingUrlOpener urls;
    test::FixedAccessibility accessibility;
};

SettingsRow* rowTitled(QWidget& page, const QString& title)
{
    for (SettingsRow* row : page.findChildren<SettingsRow*>()) {
        if (row->titleLabel()->text() == title) {
            return row;
        }
    }
    return nullptr;
}

TEST_F(UnavailableControlsTest, TheLinuxBuildSaysWhatItCannotDoAndKeepsWhatIsStored)
{
    if constexpr (PlatformWording::macWording) {
        GTEST_SKIP() << "a Mac build serves these controls";
    }
    SettingsScene scene(services(), nullptr, {}, &accessibility);
    scene.open(SettingsPage::general);
    PlayerSettings* window = scene.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // What a person sees of each control, and what a click on it does.
    struct Case {
        const char* name;
        QWidget* control;
        bool enabled;
        std::optional<bool> on;
        QString says;
        QString said;
    };
    auto* general = qobject_cast<GeneralSettings*>(window->pageWidget());
    ASSERT_NE(general, nullptr);
    DefaultPlayerSettings* card = general->defaultPlayer();
    StartupSettings* startup = general->startup();
    QAbstractButton* appleMusic = card->playerChoice()->tile(1);
    ASSERT_EQ(appleMusic->text(), QStringLiteral("Apple Music"));
    ASSERT_NE(card->appleMusicNote(), nullptr);
    QAbstractButton* launch = startup->launchToggle()->switchControl();
    const Case generalCases[] = {
        {"the Apple Music choice", appleMusic, false, true, PlatformWording::appleMusicUnavailable(),
         appleMusic->accessibleDescription()},
        {"its note", card->appleMusicNote(), true, std::nullopt, PlatformWording::appleMusicUnavailable(),
         card->appleMusicNote()->text()},
        {"Allow Music control…", card->allowButton(NativePlayerAutomation::Player::music), false, std::nullopt,
         PlatformWording::appleMusicUnavailable(),
         card->allowButton(NativePlayerAutomation::Player::music)->accessibleDescription()},
        {"Allow Spotify control…", card->allowButton(NativePlayerAutomation::Player::spotify), true, std::nullopt,
         QStringLiteral("Allow Spotify control…"), card->allowButton(NativePlayerAutomation::Player::spotify)->text()},
        // The desktop hid the entry: on, with the note and its button.
        {"Launch at Login", launch, true, true, QStringLiteral("Launch at Login"), launch->accessibleName()},
        {"the approval note", startup->approvalNote(), true, std::nullopt, PlatformWording::loginApprovalNote(),
         startup->approvalNote()->text()},
        {"Open Autostart Folder…", startup->openLoginItemsButton(), true, std::nullopt,
         QStringLiteral("Open Autostart Folder…"), startup->openLoginItemsButton()->text()},
    };
    const auto check = [](const Case& c) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.control, nullptr);
        EXPECT_TRUE(c.control->isVisible());
        EXPECT_EQ(c.control->isEnabled(), c.enabled);
        if (c.on) {
            EXPECT_EQ(qobject_cast<QAbstractButton*>(c.control)->isChecked(), *c.on);
        }
        EXPECT_EQ(c.said, c.says);
    };
    for (const Case& c : generalCases) {
        check(c);
    }
    shoot(*window, *card, QStringLiteral("unavailable-apple-music"));
    shoot(*window, *startup, QStringLiteral("unavailable-hidden-autostart"));
    QTest::mouseClick(appleMusic, Qt::LeftButton);
    QTest::mouseClick(card->allowButton(NativePlayerAutomation::Player::music), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(card->permissionMessage().isEmpty()) << "no request was made";
    QTest::mouseClick(startup->openLoginItemsButton(), Qt::LeftButton);
    EXPECT_EQ(urls.opened(), QList<QUrl>{QUrl::fromLocalFile(m_config.filePath(QStringLiteral("autostart")))});

    window->showPage(SettingsPage::player);
    auto* floating = qobject_cast<FloatingPlayerSettings*>(window->pageWidget());
    ASSERT_NE(floating, nullptr);
    SettingsToggle* fullScreen = floating->fullScreenToggle();
    check({"Show over full-screen apps", fullScreen->switchControl(), false, false,
           PlatformWording::fullScreenSpacesDetail(), fullScreen->row()->information()->detail()});
    EXPECT_EQ(fullScreen->row()->titleLabel()->text(), QStringLiteral("Show over full-screen apps"));
    shoot(*window, *fullScreen, QStringLiteral("unavailable-full-screen"));
    QTest::mouseClick(fullScreen->switchControl(), Qt::LeftButton);
    QTest::keyClick(fullScreen->switchControl(), Qt::Key_Space);
    EXPECT_FALSE(fullScreen->switchControl()->isChecked());

    // About: the build's own way of reading players, with nothing to link to.
    window->showPage(SettingsPage::about);
    auto* about = qobject_cast<AboutSettings*>(window->pageWidget());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(rowTitled(*about, QStringLiteral("MediaRemote Adapter")), nullptr);
    SettingsRow* session = rowTitled(*about, QStringLiteral("Media session"));
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->control(), nullptr);
    EXPECT_EQ(session->information()->detail(), PlatformWording::mediaRemoteAdapterDetail());
    EXPECT_EQ(about->link(QStringLiteral("License and source ↗")), nullptr);
    shoot(*window, *session, QStringLiteral("unavailable-about-media-session"));

    // Nothing was written: the stored values read as before.
    EXPECT_EQ(temp.fileContents(), stored);
    EXPECT_TRUE(stored.contains("provider=appleMusic\n"));
    EXPECT_TRUE(stored.contains("showInFullScreenSpaces=true\n"));
    EXPECT_EQ(model->provider(), MusicProviderChoice::appleMusic);
    EXPECT_TRUE(model->showInFullScreenSpaces());
    QFile entry(entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(entry.readAll(), hiddenEntry);
}

TEST_F(UnavailableControlsTest, AChoiceThatWorksStillMovesOffAStoredAppleMusic)
{
    if constexpr (PlatformWording::macWording) {
        GTEST_SKIP() << "a Mac build serves Apple Music";
    }
    DefaultPlayerSettings card(services());
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    SettingsChoices* choice = card.playerChoice();
    EXPECT_TRUE(choice->tile(1)->isChecked()) << "the stored choice shows as chosen";
    QTest::mouseClick(choice->tile(2), Qt::LeftButton);
    EXPECT_EQ(model->provider(), MusicProviderChoice::spotify);
    EXPECT_EQ(temp.reopen()->string(QStringLiteral("provider")), QStringLiteral("spotify"));
    EXPECT_FALSE(choice->tile(1)->isChecked());
    QTest::mouseClick(choice->tile(1), Qt::LeftButton);
    EXPECT_EQ(model->provider(), MusicProviderChoice::spotify) << "Apple Music cannot be chosen here";
}

} // namespace
} // namespace vt
