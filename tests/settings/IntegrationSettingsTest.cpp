// The Integrations page: its cards in order, the Now Playing card's texts
// from the snapshot (a hostile player name shown literally), the Spotifast
// card, and the Spotify card against the real account signing in through a
// fake authorization server.

#include "settings/IntegrationSettings.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsChoices.h"
#include "settings/SettingsDisclosure.h"
#include "settings/SettingsInformation.h"
#include "settings/SettingsInstalledAppIcon.h"
#include "settings/SettingsLook.h"
#include "settings/SettingsPopover.h"
#include "settings/SettingsRow.h"
#include "settings/SpotifastConnectionSettings.h"
#include "settings/SpotifyConnectionSettings.h"

#include "identity/SpotifyAccount.h"
#include "identity/SpotifyTokenStore.h"

#include "core/PlatformWording.h"
#include "platform/AppearanceMenu.h"

#include "support/EventLoop.h"
#include "support/FakeExecutable.h"
#include "support/FakeHttpServer.h"
#include "support/FakeSettingsHost.h"
#include "support/FixedWorkspace.h"
#include "support/InMemorySecureStore.h"
#include "support/ManualClock.h"
#include "support/RecordingUrlOpener.h"
#include "support/TempDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::FakeResponse;
using test::RecordedRequest;

// A card either is a SettingsGroup itself or holds one further down, in which case the first one
// found gives the title. Without a group the result is an empty string.
QString groupTitle(QWidget* card)
{
    if (auto* group = qobject_cast<SettingsGroup*>(card)) {
        return group->title();
    }
    auto* inner = card->findChild<SettingsGroup*>();
    return inner ? inner->title() : QString();
}

// Collects the text of labels at any depth, hidden ones included. Empty labels are left out so
// that they do not disturb comparisons with a fixed list.
QStringList labelTexts(QWidget* widget)
{
    QStringList out;
    for (QLabel* label : widget->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            out.append(label->text());
        }
    }
    return out;
}

// What a tooltip shows once Qt has read it.
QString shownToolTip(const QString& toolTip)
{
    QTextDocument document;
    // Uses Qt's own test for rich text, the one that decides how a tooltip is drawn. A raw
    // "<b>Evil</b>" would come out as "Evil", so names survive this helper only if the widget
    // escaped them.
    if (Qt::mightBeRichText(toolTip)) {
        document.setHtml(toolTip);
    } else {
        document.setPlainText(toolTip);
    }
    return document.toPlainText();
}

// Builds a snapshot with just enough to count as a playing song. A null name leaves sourceName
// unset, whereas an empty but non-null one would be stored as an empty name.
MusicSnapshot report(const QString& bundle, const QString& name = QString())
{
    MusicSnapshot snapshot;
    snapshot.title = QStringLiteral("Song");
    snapshot.duration = 200;
    snapshot.sourceBundleIdentifier = bundle;
    if (!name.isNull()) {
        snapshot.sourceName = name;
    }
    return snapshot;
}

// Launch requests end up in launched as paths, so no application is started by these tests.
class IntegrationSettingsTest : public testing::Test {
protected:
    test::FakeSettingsHost model;
    test::FixedWorkspace workspace;
    QStringList launched;

    // The launch callback captures this, so a page built from these services must not outlive the
    // fixture.
    SettingsServices services(SpotifyAccount* account = nullptr)
    {
        return {.model = &model,
                .workspace = &workspace,
                .spotifyAccount = account,
                .launchApplication = [this](const QString& path) { launched.append(path); }};
    }
};

TEST_F(IntegrationSettingsTest, CardsComeInTheirOrderWithTheirSummaries)
{
    IntegrationSettings page(services());
    QStringList titles;
    // The order of cards() is part of what is tested, and the positions are used again as indices
    // below.
    for (QWidget* card : page.cards()) {
        titles.append(groupTitle(card));
    }
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Choose your connection"), QStringLiteral("Apple Music"),
                           QStringLiteral("Spotify"), QStringLiteral("Spotifast"), QStringLiteral("YouTube Music"),
                           QStringLiteral("Kaset"), QStringLiteral("Amazon Music"), QStringLiteral("Tidal"),
                           QStringLiteral("Deezer"), PlatformWording::nowPlayingCardTitle()}));

    // Each Now Playing service: its name and the same line, its own symbol.
    for (int i = 4; i < 9; ++i) {
        // Positions 4 to 8 are YouTube Music to Deezer. The name is expected twice, as the group's
        // title and as the row's label, followed by the shared detail line.
        QWidget* card = page.cards().at(i);
        EXPECT_EQ(labelTexts(card),
                  (QStringList{titles.at(i), titles.at(i), PlatformWording::nowPlayingServiceDetail()}));
        auto* icon = card->findChild<SettingsInstalledAppIcon*>();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->symbol(), i == 4 ? QStringLiteral("play.rectangle") : QStringLiteral("music.note"));
    }
    EXPECT_TRUE(labelTexts(page.cards().at(1)).contains(PlatformWording::directConnectionDetail()));
    auto* nowPlayingIcon = page.cards().last()->findChild<SettingsInstalledAppIcon*>();
    EXPECT_EQ(nowPlayingIcon->symbol(), QStringLiteral("play.rectangle.fill"));
    // Labels that guess their format could turn a player's name into markup, so each label on the
    // page has to be set to plain text.
    for (QLabel* label : page.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
}

TEST_F(IntegrationSettingsTest, NowPlayingCardFollowsTheSnapshotAndShowsNamesLiterally)
{
    IntegrationSettings page(services());
    SettingsInformation* connection = page.currentConnectionRow()->information();
    ASSERT_NE(connection, nullptr);
    // The model starts without a snapshot, which gives the row its text for no player.
    EXPECT_EQ(connection->detail(),
              QStringLiteral("No player detected. Start a song and choose Automatic in General."));
    EXPECT_EQ(page.controlNote()->text(), QStringLiteral("Available controls appear when a player connects."));

    // Holds a tag that would load an image, a bold tag and an entity. Read as HTML, the tags would
    // vanish and "&amp;" would shrink to "&", so any of these shows up in the comparison.
    const QString hostile = QStringLiteral("<img src=x> <b>Evil</b> &amp; Co");
    model.change(model.snapshotValue, std::optional<MusicSnapshot>(report(QStringLiteral("org.example"), hostile)));
    const QString expected = hostile + QStringLiteral(" · ") + PlatformWording::nowPlayingName();
    EXPECT_EQ(connection->detail(), expected);
    // The raw tooltip may be escaped, so it is compared as Qt would show it and not as it is
    // stored.
    EXPECT_EQ(shownToolTip(connection->toolTip()), expected);
    // The popover tells it in plain text too.
    QTest::mouseClick(connection, Qt::LeftButton);
    ASSERT_NE(connection->popover(), nullptr);
    // The popover has other labels as well, so one match is enough, but the format is checked on
    // all of them.
    bool found = false;
    for (QLabel* label : connection->popover()->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        found = found || label->text() == expected;
    }
    EXPECT_TRUE(found);
    connection->popover()->hide();
    EXPECT_TRUE(page.controlNote()->text().endsWith(PlatformWording::mediaSessionControls()));

    // Spotifast playing: the row and the Spotifast card agree.
    model.change(model.snapshotValue, std::optional<MusicSnapshot>(report(QStringLiteral("spotifast.local-ipc"))));
    EXPECT_EQ(connection->detail(), QStringLiteral("Spotifast · local playback connection"));
    EXPECT_EQ(page.spotifast()->statusLabel()->text(), QStringLiteral("Connected · local playback active"));
}

TEST_F(IntegrationSettingsTest, SpotifastStatusAndOpenFollowTheSnapshotAndTheInstall)
{
    // Only the identifier of the local connection counts as connected. No snapshot, the app's own
    // identifier and an empty identifier all give the waiting text.
    const struct {
        std::optional<MusicSnapshot> snapshot;
        QString status;
    } cases[] = {
        {std::nullopt, QStringLiteral("Automatic local connection when Spotifast plays music")},
        {report(QStringLiteral("spotifast.local-ipc")), QStringLiteral("Connected · local playback active")},
        // Spotifast's own identifier from the media session is not its local connection.
        {report(QStringLiteral("rocks.spotifast.Spotifast")),
         QStringLiteral("Automatic local connection when Spotifast plays music")},
        {report(QString()), QStringLiteral("Automatic local connection when Spotifast plays music")},
    };
    // statusText works on the snapshot alone, so the table needs no card.
    for (const auto& c : cases) {
        EXPECT_EQ(SpotifastConnectionSettings::statusText(c.snapshot), c.status);
    }

    // The data directories are settings of the whole process, so the old values are kept and put
    // back at the end for the tests that follow.
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    QTemporaryDir data;
    // Desktop entries are looked up below these directories. Pointing both at paths that do not
    // exist yet keeps a Spotifast installed on the test machine from enabling the button.
    qputenv("XDG_DATA_HOME", data.filePath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_DATA_DIRS", data.filePath(QStringLiteral("none")).toUtf8());

    SpotifastConnectionSettings card(services());
    EXPECT_FALSE(card.openButton()->isEnabled());
    EXPECT_FALSE(card.setup()->isExpanded());
    EXPECT_FALSE(card.showingSetup());
    // QAbstractButton::click does nothing on a disabled button, so no path may be recorded.
    card.openButton()->click();
    EXPECT_TRUE(launched.isEmpty());

    // Installed: Open launches its desktop entry.
    QDir().mkpath(data.filePath(QStringLiteral("home/applications")));
    const QString entry = data.filePath(QStringLiteral("home/applications/rocks.spotifast.Spotifast.desktop"));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Spotifast\nExec=spotifast\n");
    file.close();
    // Makes the card look for the entry again. The file is closed before this, so its contents are
    // on disk by then.
    card.sync();
    ASSERT_TRUE(card.openButton()->isEnabled());
    QTest::mouseClick(card.openButton(), Qt::LeftButton);
    EXPECT_EQ(launched, QStringList{entry});
    // Removed meanwhile: Open looks again and does nothing.
    QFile::remove(entry);
    // No sync() in between, so the button still has its old state. The count stays at 1 only
    // because the click checks for the entry itself.
    card.openButton()->click();
    EXPECT_EQ(launched.size(), 1);

    // The information button opens the setup help and leaves it open.
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    EXPECT_EQ(card.informationButton()->accessibleName(), QStringLiteral("How to connect Spotifast"));
    EXPECT_EQ(shownToolTip(card.informationButton()->toolTip()), QStringLiteral("How to connect Spotifast"));
    QTest::mouseClick(card.informationButton(), Qt::LeftButton);
    ASSERT_TRUE(card.showingSetup());
    // Kept for comparison: a second click on the button must leave the same popover open, neither
    // closing it nor building another.
    SettingsPopover* popover = card.setupPopover();
    QTest::mouseClick(card.informationButton(), Qt::LeftButton);
    EXPECT_EQ(card.setupPopover(), popover);
    EXPECT_TRUE(labelTexts(popover).contains(QStringLiteral("Connect Spotifast")));
    EXPECT_EQ(popover->width(), SpotifastSetupHelp::fixedWidth);

    qputenv("XDG_DATA_HOME", oldHome);
    qputenv("XDG_DATA_DIRS", oldDirs);
}

TEST(SpotifastLaunchTest, LaunchesTheEntryWithGioAndAnArgumentVector)
{
    // Stands in for gio with a script that records the arguments it was started with.
    test::FakeExecutable bin;
    const QString gio = bin.writeRecording(QStringLiteral("gio"), "");
    QTemporaryDir data;
    // A name a shell would act on stays one argument.
    const QString entry = data.filePath(QStringLiteral("a;touch x $(id).desktop"));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // True says only that the launch was started. The script runs as a process of its own, so its
    // record has to be awaited.
    ASSERT_TRUE(launchDesktopEntry(entry, gio));
    ASSERT_TRUE(test::pumpUntil([&] { return bin.hasRun(QStringLiteral("gio")); }));
    // The record can exist before both arguments are in it, so this waits up to two seconds for
    // the second. Its result is ignored because the comparison below reports a failure with the
    // actual list.
    test::pumpUntil([&] { return bin.recordedArguments(QStringLiteral("gio")).size() == 2; }, 2000);
    EXPECT_EQ(bin.recordedArguments(QStringLiteral("gio")), (QStringList{QStringLiteral("launch"), entry}));
    // A path with no file behind it is refused with false.
    EXPECT_FALSE(launchDesktopEntry(data.filePath(QStringLiteral("missing.desktop")), gio));
}

// --- The Spotify card against the real account. ---

const QString clientId = QStringLiteral("0123456789abcdef0123456789abcdef");

// Port 0 lets the system choose a free port. The probe closes when the function returns, which
// gives the port up for the sign-in callback to listen on.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The accounts service on a fake server: /authorize sends the browser back
// with a code, the token endpoint answers with a login, polls find nothing.
struct FakeAuthorization {
    // One handler plays all the services and chooses by path, so a single server address serves
    // for both sign-in and API calls.
    FakeAuthorization()
    {
        server.setHandler([](const RecordedRequest& request) -> FakeResponse {
            if (request.path == "/authorize") {
                const QUrlQuery query(QString::fromUtf8(request.rawQuery));
                // The address is decoded to become a URL again, but the state stays encoded
                // because it is pasted into a new query. A state of "a%26b" would otherwise turn
                // into "a&b" and come back as just "a".
                QUrl back(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
                back.setQuery(QStringLiteral("code=abc&state=")
                              + query.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded));
                return FakeResponse::redirect(302, back.toEncoded());
            }
            if (request.path == "/api/token") {
                const QJsonObject token{{QStringLiteral("access_token"), QStringLiteral("access")},
                                        {QStringLiteral("refresh_token"), QStringLiteral("refresh")},
                                        {QStringLiteral("expires_in"), 3600},
                                        {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                                        {QStringLiteral("scope"), QStringLiteral("user-read-currently-playing")}};
                return FakeResponse::json(QJsonDocument(token).toJson(QJsonDocument::Compact));
            }
            FakeResponse nothing;
            // Any other path, such as a poll for the current song, gets 204 with no body, meaning
            // that nothing is playing.
            nothing.status = 204;
            return nothing;
        });
    }
    test::FakeHttpServer server;
};

// Builds a real SpotifyAccount on fake surroundings. The environment holds pointers to the other
// members, so it is filled in completely before the account is made from it. The account is
// declared last and is therefore destroyed first, while everything it points to still exists.
struct AccountFixture {
    AccountFixture() : tokenStore(defaults.defaults(), memory, endpoints)
    {
        endpoints.spotifyAccounts = auth.server.url(QStringLiteral("/"));
        endpoints.spotifyApi = auth.server.url(QStringLiteral("/"));
        endpoints.spotifyClientId = clientId;
        environment.endpoints = &endpoints;
        environment.clock = &clock;
        environment.tokenStore = &tokenStore;
        environment.opener = &opener;
        // A fresh port for each fixture, so the browser callback does not depend on a fixed port
        // being free on the machine.
        environment.callbackPort = freePort();
        account = std::make_unique<SpotifyAccount>(environment);
    }

    test::ManualClock clock;
    test::TempDefaults defaults;
    test::InMemorySecureStore memory;
    Endpoints endpoints;
    SpotifyTokenStore tokenStore;
    FakeAuthorization auth;
    test::RecordingUrlOpener opener;
    SpotifyEnvironment environment;
    std::unique_ptr<SpotifyAccount> account;
};

TEST(SpotifyConnectionSettingsTest, ConnectCancelAndDisconnectWithItsConfirmation)
{
    // Declared before the card, which refers to the account and so has to be destroyed first. The
    // same goes for workspace and look.
    AccountFixture f;
    test::FixedWorkspace workspace;
    SettingsLook look;
    SpotifyConnectionSettings card(*f.account, &workspace);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    EXPECT_EQ(card.statusLabel()->text(), f.account->status());
    EXPECT_EQ(card.statusLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(card.connectButton()->isVisible());
    EXPECT_FALSE(card.connectedMenu()->isVisible());
    EXPECT_FALSE(card.setup()->isExpanded());

    // A sign-in the user abandons: the browser never comes back.
    QTest::mouseClick(card.connectButton(), Qt::LeftButton);
    // The opener does not act as a browser yet, so no callback arrives and the sign-in stays
    // pending until it is cancelled.
    EXPECT_EQ(card.statusLabel()->text(), QStringLiteral("Waiting for Spotify login in your browser…"));
    EXPECT_TRUE(card.progress()->isVisible());
    EXPECT_TRUE(card.cancelButton()->isVisible());
    EXPECT_FALSE(card.connectButton()->isVisible());
    QTest::mouseClick(card.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(card.statusLabel()->text(), QStringLiteral("Spotify login cancelled"));
    EXPECT_FALSE(f.account->connecting());
    EXPECT_TRUE(card.connectButton()->isVisible());

    // A sign-in the browser completes.
    f.opener.setActsAsBrowser(true);
    // This time the opener follows the address: /authorize redirects to the callback port with a
    // code, and the account trades the code for a login at /api/token.
    QTest::mouseClick(card.connectButton(), Qt::LeftButton);
    // Waits for both conditions, because the card shows its connected state only after the sign-in
    // has ended as well.
    ASSERT_TRUE(test::pumpUntil([&] { return f.account->connected() && !f.account->connecting(); }));
    // The condition is never true, so this just handles events for 200 ms. Polls and late updates
    // get their chance to disturb the card before it is checked.
    test::pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(card.connectedMenu()->isVisible());
    EXPECT_FALSE(card.connectButton()->isVisible());
    EXPECT_FALSE(card.cancelButton()->isVisible());
    EXPECT_EQ(card.statusLabel()->text(), f.account->status());
    // The login must be in the secure store too; the account's own state alone would not show that
    // it was saved.
    EXPECT_TRUE(f.memory.item(f.tokenStore.query()));

    QList<QAction*> items = card.connectedMenu()->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("Reconnect…"));
    EXPECT_EQ(items.at(1)->text(), QStringLiteral("Disconnect…"));
    // The menu opens in the page's appearance.
    SettingsLook::install(&card, &look);
    // Goes from dark to light on the same menu, so a palette set only once would fail the second
    // round.
    for (const bool dark : {true, false}) {
        look.setState({.dark = dark});
        QMenu* menu = card.connectedMenu()->menu();
        // Emitted by hand so that the menu takes on its palette without being opened, which would
        // leave a popup on the screen.
        Q_EMIT menu->aboutToShow();
        EXPECT_EQ(menu->palette().color(QPalette::Window), AppearanceMenu::look(dark).color(QPalette::Window));
        EXPECT_EQ(menu->palette().color(QPalette::Text), AppearanceMenu::look(dark).color(QPalette::Text));
    }

    // "Disconnect…" only asks; "Cancel" leaves everything as it was.
    items.at(1)->trigger();
    // Also guards the next lines: without an open question there might be no message box to read
    // from.
    ASSERT_TRUE(card.confirmDisconnect());
    QMessageBox* box = card.confirmation();
    EXPECT_EQ(box->text(), QStringLiteral("Disconnect Spotify from Versetide?"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("This removes only Versetide’s saved login. Spotifast is not changed."));
    QStringList buttons;
    for (QAbstractButton* button : box->buttons()) {
        buttons.append(button->text());
    }
    // Sorted because QMessageBox arranges its buttons differently from one platform to another.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Disconnect")}));
    EXPECT_TRUE(f.account->connected());
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QLatin1String("Cancel")) {
            button->click();
        }
    }
    EXPECT_FALSE(card.confirmDisconnect());
    EXPECT_TRUE(f.account->connected());

    // Asked again and answered: the stored login goes.
    items.at(1)->trigger();
    ASSERT_TRUE(card.confirmDisconnect());
    // Fetches the box anew, since the one answered with Cancel belongs to the earlier question and
    // may be gone.
    for (QAbstractButton* button : card.confirmation()->buttons()) {
        if (button->text() == QLatin1String("Disconnect")) {
            button->click();
            break;
        }
    }
    // Disconnecting may finish after the click returns, so the account's state is awaited before
    // the card is read.
    ASSERT_TRUE(test::pumpUntil([&] { return !f.account->connected(); }));
    EXPECT_FALSE(card.confirmDisconnect());
    EXPECT_EQ(card.statusLabel()->text(), QStringLiteral("Spotify disconnected"));
    EXPECT_TRUE(card.connectButton()->isVisible());
    EXPECT_FALSE(card.connectedMenu()->isVisible());
    // The counterpart of the check after signing in: the same query must now find nothing, so the
    // login is gone from storage and not just from the card.
    EXPECT_FALSE(f.memory.item(f.tokenStore.query()));
}

} // namespace
} // namespace vt
