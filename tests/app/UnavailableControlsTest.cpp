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
#include "settings/IntegrationSettings.h"
#include "settings/LiquidGlassSetting.h"
#include "settings/PlayerModelSettingsHost.h"
#include "settings/PlayerSettings.h"
#include "settings/SettingsChoices.h"
#include "settings/SettingsDisclosure.h"
#include "settings/SettingsInformation.h"
#include "settings/SettingsLink.h"
#include "settings/SettingsPopover.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsScene.h"
#include "settings/SettingsSwitch.h"
#include "settings/SpotifastConnectionSettings.h"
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

// Checks how the settings pages treat choices that this platform cannot serve, using a PlayerModel
// that starts from stored preferences and a hidden autostart entry. The fixture writes both into
// temporary places, builds the model, and only then snapshots the preference file, so the model's
// own first write is not mistaken for a change. services() hands the pieces to a scene or to a
// single card. The tests click the unavailable controls and compare the files with their earlier
// contents, compare page texts with the platform's wording, and let a working choice replace the
// stored one.
const QByteArray hiddenEntry = "[Desktop Entry]\nType=Application\nName=Versetide\nHidden=true\n";

class UnavailableControlsTest : public testing::Test {
protected:
    // The initializer reads the old variable before the body replaces it. The temporary folder
    // already exists by then, because m_config is declared first.
    UnavailableControlsTest() : m_savedConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        // QFile::open does not create missing parent folders, so the entry needs its folder made
        // beforehand.
        QDir().mkpath(m_config.filePath(QStringLiteral("autostart")));
        QFile entry(entryPath());
        EXPECT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(hiddenEntry);
        entry.close();

        // The choices a Mac wrote, or an earlier build.
        temp->set(QStringLiteral("provider"), QStringLiteral("appleMusic"));
        temp->set(QStringLiteral("showInFullScreenSpaces"), true);
        // Built after the preferences are set, so that it starts from the Apple Music and
        // full-screen values.
        model = std::make_unique<PlayerModel>(PlayerServices{}, temp.defaults(), clock);
        host = std::make_unique<PlayerModelSettingsHost>(*model);
        // After the start's own write of the lyrics style.
        stored = temp.fileContents();
    }
    // A destructor's body runs before the members are destroyed, so the variable stops naming the
    // temporary folder before QTemporaryDir deletes it.
    ~UnavailableControlsTest() override { qputenv("XDG_CONFIG_HOME", m_savedConfig); }

    QString entryPath() const { return m_config.filePath(QStringLiteral("autostart/app.versetide.Versetide.desktop")); }

    // No launchAtLogin is given, only a login item that works on the entry file. Each call makes a
    // new one, but they share the same file through XDG_CONFIG_HOME.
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
        // Pending layout and paint events are handled first, since the position computed below
        // depends on the finished geometry.
        QCoreApplication::processEvents();
        // Climbs to the nearest enclosing scroll area and stops there; a part outside one is
        // captured without scrolling.
        for (QWidget* holder = part.parentWidget(); holder; holder = holder->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(holder)) {
                // Measured in the scrolled content's coordinates, with 20 pixels left above the
                // part: one at y 300 scrolls to 280. For a part at y 10 the result is -10, which
                // the scroll bar clamps to its minimum.
                scroll->verticalScrollBar()->setValue(part.mapTo(scroll->widget(), QPoint()).y() - 20);
                break;
            }
        }
        test::saveViewShot(window.grab().toImage(), name);
    }

    // First in the declaration order and therefore destroyed last, after the model and the other
    // members.
    QTemporaryDir m_config;
    QByteArray m_savedConfig;
    test::TempDefaults temp;
    QByteArray stored;
    test::ManualClock clock;
    // Declared before the host that is built on it, so the host is destroyed first.
    std::unique_ptr<PlayerModel> model;
    std::unique_ptr<PlayerModelSettingsHost> host;
    test::FakeSettingsPresence presence;
    LiquidGlassSetting liquidGlass{temp.defaults()};
    test::ManualFrameClock frameClock;
    test::FixedWorkspace workspace;
    test::RecordingUrlOpener urls;
    test::FixedAccessibility accessibility;
};

// Matches the title exactly and returns the first such row, or null when there is none. Callers
// use null both as a failed precondition and as proof that a row is absent.
SettingsRow* rowTitled(QWidget& page, const QString& title)
{
    for (SettingsRow* row : page.findChildren<SettingsRow*>()) {
        if (row->titleLabel()->text() == title) {
            return row;
        }
    }
    return nullptr;
}

// The texts of a widget's labels, in the order they were made.
QStringList labelTexts(const QWidget* widget)
{
    QStringList out;
    for (const QLabel* label : widget->findChildren<QLabel*>()) {
        // Dropping empty labels keeps positions meaningful: in the setup popover, 0 is the
        // heading, 1 the steps and 2 the note on matching.
        if (!label->text().isEmpty()) {
            out.append(label->text());
        }
    }
    return out;
}

TEST_F(UnavailableControlsTest, TheLinuxBuildSaysWhatItCannotDoAndKeepsWhatIsStored)
{
    // GTEST_SKIP returns from the test, so nothing below runs on a Mac, though it must still
    // compile there.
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
        // Empty for controls whose checked state is of no interest. Labels need this, because the
        // cast to QAbstractButton in the check would give null for them.
        std::optional<bool> on;
        QString says;
        // Read from the widget when the case is built, so it holds the text of that moment; the
        // field before it holds the expected text.
        QString said;
    };
    auto* general = qobject_cast<GeneralSettings*>(window->pageWidget());
    ASSERT_NE(general, nullptr);
    DefaultPlayerSettings* card = general->defaultPlayer();
    StartupSettings* startup = general->startup();
    QAbstractButton* appleMusic = card->playerChoice()->tile(1);
    // Tiles are reached by position, so the text is confirmed before the clicks below rely on tile
    // 1.
    ASSERT_EQ(appleMusic->text(), QStringLiteral("Apple Music"));
    ASSERT_NE(card->appleMusicNote(), nullptr);
    QAbstractButton* launch = startup->launchToggle()->switchControl();
    // The unavailable controls sit beside working ones, such as the Spotify button, so that a page
    // disabled as a whole would fail too. The Apple Music tile is expected to be disabled yet
    // checked, because it still shows the stored choice.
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
    // A failed ASSERT leaves only this lambda, so a null control ends its own case and the loop
    // goes on to the next. The trace adds the case's name to each failure.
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
    // Gives anything the two clicks may have queued a chance to run before the permission message
    // is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(card->permissionMessage().isEmpty()) << "no request was made";
    QTest::mouseClick(startup->openLoginItemsButton(), Qt::LeftButton);
    // The whole list is compared, so the folder must be the one address opened so far, with none
    // added by the earlier clicks.
    EXPECT_EQ(urls.opened(), QList<QUrl>{QUrl::fromLocalFile(m_config.filePath(QStringLiteral("autostart")))});

    window->showPage(SettingsPage::player);
    auto* floating = qobject_cast<FloatingPlayerSettings*>(window->pageWidget());
    ASSERT_NE(floating, nullptr);
    SettingsToggle* fullScreen = floating->fullScreenToggle();
    // The stored value is true, yet the switch is expected to show off and be disabled: it shows
    // what happens here, not what is stored.
    check({"Show over full-screen apps", fullScreen->switchControl(), false, false,
           PlatformWording::fullScreenSpacesDetail(), fullScreen->row()->information()->detail()});
    EXPECT_EQ(fullScreen->row()->titleLabel()->text(), QStringLiteral("Show over full-screen apps"));
    shoot(*window, *fullScreen, QStringLiteral("unavailable-full-screen"));
    QTest::mouseClick(fullScreen->switchControl(), Qt::LeftButton);
    // Space activates a focused button as a click does, so the keyboard route is tried as well as
    // the mouse.
    QTest::keyClick(fullScreen->switchControl(), Qt::Key_Space);
    EXPECT_FALSE(fullScreen->switchControl()->isChecked());

    // About: the build's own way of reading players, with nothing to link to.
    window->showPage(SettingsPage::about);
    auto* about = qobject_cast<AboutSettings*>(window->pageWidget());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(rowTitled(*about, QStringLiteral("MediaRemote Adapter")), nullptr);
    SettingsRow* session = rowTitled(*about, QStringLiteral("Media session"));
    ASSERT_NE(session, nullptr);
    // The row is information only: it carries a detail text but no control, and the page has no
    // licence link either.
    EXPECT_EQ(session->control(), nullptr);
    EXPECT_EQ(session->information()->detail(), PlatformWording::mediaRemoteAdapterDetail());
    EXPECT_EQ(about->link(QStringLiteral("License and source ↗")), nullptr);
    shoot(*window, *session, QStringLiteral("unavailable-about-media-session"));

    // Nothing was written: the stored values read as before.
    EXPECT_EQ(temp.fileContents(), stored);
    // Looks inside the snapshot itself, so the comparison above cannot pass merely because these
    // two values never reached the file.
    EXPECT_TRUE(stored.contains("provider=appleMusic\n"));
    EXPECT_TRUE(stored.contains("showInFullScreenSpaces=true\n"));
    // The model must still hold the stored choices as well, although the switch for the second one
    // shows off.
    EXPECT_EQ(model->provider(), MusicProviderChoice::appleMusic);
    EXPECT_TRUE(model->showInFullScreenSpaces());
    QFile entry(entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // Compared byte for byte, so Hidden=true has to survive the visit to the page and the opening
    // of the folder.
    EXPECT_EQ(entry.readAll(), hiddenEntry);
}

// Where the Mac's texts promise a direct player connection, a Spotifast to
// set up and Spicy Lyrics as the first source, the Linux build says what it
// does instead; a Mac build keeps its own texts exactly.
TEST_F(UnavailableControlsTest, EachPageSaysWhatThisBuildReallyDoes)
{
    // Runs on both platforms without a skip; the loop over the cases picks the expected column.
    SettingsScene scene(services(), nullptr, {}, &accessibility);
    scene.open(SettingsPage::general);
    PlayerSettings* window = scene.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* general = qobject_cast<GeneralSettings*>(window->pageWidget());
    ASSERT_NE(general, nullptr);
    SettingsRow* direct = rowTitled(*general, QStringLiteral("Direct player integration"));
    ASSERT_NE(direct, nullptr);
    QPushButton* enable = general->defaultPlayer()->enableButton();
    ASSERT_TRUE(enable->isVisible());
    shoot(*window, *direct, QStringLiteral("linux-direct-integration"));
    // The texts are copied while General is the current page, so the comparisons later need none
    // of its widgets.
    const QString directDetail = direct->information()->detail();
    const QString enableText = enable->text();

    window->showPage(SettingsPage::integrations);
    auto* integrations = qobject_cast<IntegrationSettings*>(window->pageWidget());
    ASSERT_NE(integrations, nullptr);
    SpotifastConnectionSettings* spotifast = integrations->spotifast();
    spotifast->setup()->setExpanded(true);
    shoot(*window, *spotifast, QStringLiteral("linux-spotifast-setup"));
    QTest::mouseClick(spotifast->informationButton(), Qt::LeftButton);
    // The popover must be open before it is captured and its labels are read.
    ASSERT_TRUE(spotifast->showingSetup());
    QCoreApplication::processEvents();
    test::saveViewShot(spotifast->setupPopover()->grab().toImage(), QStringLiteral("linux-spotifast-popover"));
    // Later read with value(), which yields an empty string past the end, so a missing label shows
    // up as a text mismatch and not as a crash.
    const QStringList setupNote = labelTexts(spotifast->setup()->content());
    const QStringList help = labelTexts(spotifast->setupPopover());
    spotifast->setupPopover()->close();

    window->showPage(SettingsPage::about);
    auto* about = qobject_cast<AboutSettings*>(window->pageWidget());
    ASSERT_NE(about, nullptr);
    SettingsRow* spicy = rowTitled(*about, QStringLiteral("Spicy Lyrics"));
    SettingsRow* lrclib = rowTitled(*about, QStringLiteral("LRCLIB"));
    // Both rows are dereferenced while the table is built, so a missing one has to stop the test
    // here.
    ASSERT_TRUE(spicy && lrclib);
    shoot(*window, *spicy, QStringLiteral("linux-lyrics-sources"));

    struct Case {
        const char* name;
        QString shown;
        QString linux;
        // Spelled out in the table and not taken from PlatformWording, so a Mac build is measured
        // against fixed sentences and not against its own source.
        QString mac;
    };
    const Case cases[] = {
        {"Direct player integration", directDetail, PlatformWording::directIntegrationDetail(),
         QStringLiteral("Read playback and send controls to your local music player.")},
        {"its button", enableText, PlatformWording::enableDirectIntegration(), QStringLiteral("Enable…")},
        {"Spotifast setup", setupNote.value(0), PlatformWording::spotifastSetupNote(),
         QStringLiteral("Choose Automatic in General and play a song in Spotifast. For exact track matching, "
                        "optionally connect the same account in Spotify above.")},
        {"Connect Spotifast", help.value(1), PlatformWording::spotifastHelpSteps(),
         QStringLiteral("Open Spotifast, choose Automatic in Versetide → General, and play music. Local controls do "
                        "not require a developer account.")},
        {"its matching", help.value(2), PlatformWording::spotifastHelpMatching(),
         QStringLiteral("Optional matching: connect the same Spotify account in Integrations → Spotify for exact "
                        "recording identity and artwork.")},
        // This build has no lyrics backend and no Spicy Lyrics address.
        {"Spicy Lyrics", spicy->information()->detail(), PlatformWording::spicyLyricsSourceDetail(false),
         QStringLiteral("Primary lyrics provider. Word highlighting requires supplied word timings. Provider and "
                        "contributor attribution stays with the lyrics.")},
        {"LRCLIB", lrclib->information()->detail(), PlatformWording::lrclibSourceDetail(false),
         QStringLiteral("Fallback lyrics when a usable match is available. Timing may be line-by-line or plain "
                        "text.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if constexpr (PlatformWording::macWording) {
            EXPECT_EQ(c.shown, c.mac);
        } else {
            EXPECT_EQ(c.shown, c.linux);
            // Catches a Linux wording that still returns the Mac's sentence. If
            // enableDirectIntegration() gave "Enable…", the check above would pass and this one
            // would fail.
            EXPECT_NE(c.shown, c.mac);
        }
    }
    // Pins the heading to position 0, which the two help cases above count from.
    EXPECT_EQ(help.value(0), QStringLiteral("Connect Spotifast"));

    // The button still does what it did: the Spotify choice may follow
    // Spotify's media session from now on.
    window->showPage(SettingsPage::general);
    // Fetched again after the page changes, in place of the pointer taken when General was first
    // shown.
    general = qobject_cast<GeneralSettings*>(window->pageWidget());
    ASSERT_NE(general, nullptr);
    QTest::mouseClick(general->defaultPlayer()->enableButton(), Qt::LeftButton);
    // Read from the model and not from the button, so the click must have travelled through the
    // host.
    EXPECT_TRUE(model->enabled());
}

TEST_F(UnavailableControlsTest, AChoiceThatWorksStillMovesOffAStoredAppleMusic)
{
    if constexpr (PlatformWording::macWording) {
        GTEST_SKIP() << "a Mac build serves Apple Music";
    }
    // The card is shown by itself, without a scene or window, but over the same stored Apple Music
    // choice.
    DefaultPlayerSettings card(services());
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    SettingsChoices* choice = card.playerChoice();
    EXPECT_TRUE(choice->tile(1)->isChecked()) << "the stored choice shows as chosen";
    QTest::mouseClick(choice->tile(2), Qt::LeftButton);
    EXPECT_EQ(model->provider(), MusicProviderChoice::spotify);
    // Read through a reopened store, so the new choice must have been saved and not just held by
    // the model.
    EXPECT_EQ(temp.reopen()->string(QStringLiteral("provider")), QStringLiteral("spotify"));
    EXPECT_FALSE(choice->tile(1)->isChecked());
    // The way back is closed: tile 1 was shown as chosen only because it was stored, and clicking
    // it now leaves Spotify in place.
    QTest::mouseClick(choice->tile(1), Qt::LeftButton);
    EXPECT_EQ(model->provider(), MusicProviderChoice::spotify) << "Apple Music cannot be chosen here";
}

} // namespace
} // namespace vt
