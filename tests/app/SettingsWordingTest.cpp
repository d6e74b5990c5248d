// Every text a person meets in the settings pages and the menus, read the way
// they meet it (labels, buttons, items, tooltips, what assistive technology
// hears), names only what this build really uses.

#include "appstate/PlayerShortcuts.h"
#include "core/PlatformWording.h"
#include "identity/SpotifyAccount.h"
#include "identity/SpotifyTokenStore.h"
#include "settings/LiquidGlassSetting.h"
#include "settings/PlayerSettings.h"
#include "settings/SettingsInformation.h"
#include "settings/SettingsScene.h"

#include "app/SettingsMenus.h"
#include "support/FakeSettingsHost.h"
#include "support/FixedAccessibility.h"
#include "support/FixedWorkspace.h"
#include "support/InMemorySecureStore.h"
#include "support/ManualClock.h"
#include "support/ManualFrameClock.h"
#include "support/RecordingUrlOpener.h"
#include "support/TempDefaults.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

// The Mac's facilities, keys and status codes, as the Mac's texts name them.
const QRegularExpression& macWords()
{
    static const QRegularExpression words(
        QStringLiteral("\\bMac\\b|macOS|\\bDock\\b|menu[ -]bar|Now Playing|notari[sz]ed|Keychain|Automation|"
                       "Login Items|System Settings|Finder|AppleScript|Apple Events|\\bCommand\\b|\\bOption\\b|[⌘⌥⌃⇧]|"
                       "full-screen spaces|Reduce Transparency|OSStatus"),
        QRegularExpression::CaseInsensitiveOption);
    return words;
}

void addText(QStringList& out, const QString& text)
{
    if (!text.trimmed().isEmpty()) {
        out.append(text);
    }
}

void addMenu(QStringList& out, const QMenu& menu)
{
    addText(out, menu.title());
    for (QAction* action : menu.actions()) {
        addText(out, action->text());
        addText(out, action->toolTip());
        addText(out, action->shortcut().toString(QKeySequence::NativeText));
        if (action->menu()) {
            addMenu(out, *action->menu());
        }
    }
}

// Everything a widget and its children show or say, shown or not yet shown.
void addWidgets(QStringList& out, QWidget& root)
{
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    for (QWidget* widget : widgets) {
        addText(out, widget->toolTip());
        addText(out, widget->accessibleName());
        addText(out, widget->accessibleDescription());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            addText(out, label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            addText(out, button->text());
        } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            addText(out, field->placeholderText());
        } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < box->count(); ++i) {
                addText(out, box->itemText(i));
            }
        } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
            addMenu(out, *menu);
        }
        if (auto* information = qobject_cast<SettingsInformation*>(widget)) {
            addText(out, information->detail());
        }
        if (QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(widget)) {
            for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
                addText(out, heard->text(kind));
            }
            for (int i = 0; i < heard->childCount(); ++i) {
                if (QAccessibleInterface* child = heard->child(i)) {
                    addText(out, child->text(QAccessible::Name));
                }
            }
        }
    }
}

// The texts that name a Mac's facility, one a line; empty when none does.
std::string macTexts(const QStringList& texts)
{
    QStringList out;
    for (const QString& text : texts) {
        if (macWords().match(text).hasMatch()) {
            out.append(text);
        }
    }
    out.removeDuplicates();
    return out.join(u'\n').toStdString();
}

class SettingsWordingTest : public testing::Test {
protected:
    test::TempDefaults temp;
    test::FakeSettingsHost model;
    test::FakeSettingsPresence presence;
    // Waiting for approval shows the login item's note and button too.
    test::ScriptedLaunchAtLogin login{SettingsLaunchAtLogin::Status::requiresApproval};
    LiquidGlassSetting liquidGlass{temp.defaults()};
    PlayerShortcuts shortcuts{temp.defaults()};
    test::ManualFrameClock frameClock;
    test::FixedWorkspace workspace;
    test::RecordingUrlOpener urls;
    test::FixedAccessibility accessibility;
    // A Spotify account that is not configured: its card shows every note.
    test::ManualClock clock;
    test::InMemorySecureStore memory;
    SpotifyTokenStore tokenStore{temp.defaults(), memory, Endpoints::shipped()};
    SpotifyAccount account{SpotifyEnvironment{.clock = &clock, .tokenStore = &tokenStore, .opener = &urls}};

    SettingsServices services()
    {
        return {.model = &model,
                .presence = &presence,
                .launchAtLogin = &login,
                .liquidGlass = &liquidGlass,
                .workspace = &workspace,
                .urlOpener = &urls,
                .frameClock = &frameClock,
                .spotifyAccount = &account,
                .shortcuts = &shortcuts};
    }
};

TEST_F(SettingsWordingTest, NoPageOrMenuNamesWhatOnlyAMacHas)
{
    if constexpr (PlatformWording::macWording) {
        GTEST_SKIP() << "a Mac build names its own facilities";
    }
    // A report of the desktop's media session, and a saved key, show the
    // sentences that depend on them.
    MusicSnapshot report;
    report.title = QStringLiteral("Song");
    report.duration = 200;
    report.sourceName = QStringLiteral("mpv");
    model.snapshotValue = report;
    model.spicyKeySavedValue = true;

    SettingsScene scene(services(), nullptr, {}, &accessibility);
    test::SettingsMenus menus(scene, temp.defaults());
    scene.open();
    PlayerSettings* window = scene.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    QStringList texts;
    for (SettingsPage page : SettingsPages::availablePages()) {
        window->showPage(page);
        QStringList shown;
        addWidgets(shown, *window);
        EXPECT_EQ(macTexts(shown), "") << SettingsPages::id(page).toStdString();
        texts += shown;
    }
    QStringList menuTexts;
    for (QMenu* menu :
         std::initializer_list<QMenu*>{scene.playbackMenu(), scene.playerMenu(), &menus.tray, &menus.playerActions}) {
        addMenu(menuTexts, *menu);
    }
    EXPECT_EQ(macTexts(menuTexts), "");
    texts += menuTexts;

    // Nor what it cannot do: a Spotifast to identify or set up, Spicy Lyrics
    // first, a direct connection to enable.
    static const QRegularExpression promises(QStringLiteral(
        "Spotifast songs|play a song in Spotifast|Open Spotifast|Primary lyrics|Fallback lyrics|^Enable…$|"
        "send controls to your local music player"));
    QStringList promised = texts.filter(promises);
    promised.removeDuplicates();
    EXPECT_EQ(promised.join(u'\n').toStdString(), "");

    // The walk reached the texts that differ by platform.
    for (const QString& expected :
         {PlatformWording::menuBarOnly(), PlatformWording::loginApprovalNote(), PlatformWording::nowPlayingName(),
          PlatformWording::storedKeyLabel(), PlatformWording::distributionValue(), PlatformWording::spotifySetupNote(),
          PlatformWording::shortcutHelpNote(), PlatformWording::largerLyricsStep(),
          PlatformWording::fullScreenSpacesTitle(), PlatformWording::fullScreenSpacesDetail(),
          PlatformWording::liquidGlassDetail(), PlatformWording::playerControlDetail(),
          PlatformWording::appleMusicUnavailable(), PlatformWording::mediaRemoteAdapterDetail(),
          QStringLiteral("Ctrl+Shift+M")}) {
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
    }
    // Among them what this build does instead of a Spotifast, Spicy Lyrics
    // first and a direct connection, and the full-screen item's key.
    const QString saysInstead[] = {PlatformWording::spotifyAccountIntro(),
                                   PlatformWording::spotifastSetupNote(),
                                   PlatformWording::directIntegrationDetail(),
                                   PlatformWording::enableDirectIntegration(),
                                   PlatformWording::spicyLyricsSourceDetail(false),
                                   PlatformWording::lrclibSourceDetail(false),
                                   QStringLiteral("F11")};
    for (const QString& expected : saysInstead) {
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
    }
}

} // namespace
} // namespace vt
