// The application in a Wayland session: a private headless sway with
// XWayland (SwaySession). The real executable, started with the session's
// environment and no platform chosen for it, must come up as an X11 window
// through XWayland, float at its own size, and come forward with the focus
// when launched again; the tree comes from swaymsg and screenshots from grim
// (written to <build>/wayland-screenshots). An inner case runs on native
// Wayland in the same session, where the window settings say what Wayland
// gives no client and the remembered place is kept; another on XWayland,
// where the settings' bubbles open beside their (i) and sway leaves them be.

#include "settings/FloatingPlayerSettings.h"
#include "settings/SettingsInformation.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsSwitch.h"

#include "core/PlatformWording.h"
#include "model/PlayerModel.h"
#include "platform/WindowSystem.h"
#include "shell/PlayerOverlayPanel.h"

#include "SettingsBubbles.h"

#include "support/EventLoop.h"
#include "support/FakeSettingsHost.h"
#include "support/FixedWorkspace.h"
#include "support/ImageDifference.h"
#include "support/ManualClock.h"
#include "support/ManualFrameClock.h"
#include "support/SwaySession.h"
#include "support/TempDefaults.h"
#include "support/XDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace vt {
namespace {

using test::pumpUntil;
using test::SwaySession;

const char* insideVariable = "VT_DESKTOP_INSIDE_WAYLAND";
// The size the player remembers.
constexpr QSize playerSize(640, 440);

QString executable()
{
    return QStringLiteral(VT_BINARY_DIR) + QStringLiteral("/src/app/versetide");
}

QString screenshotPath(const QString& name)
{
    const QString folder = QStringLiteral(VT_BINARY_DIR) + QStringLiteral("/wayland-screenshots");
    QDir().mkpath(folder);
    return folder + u'/' + name + QStringLiteral(".png");
}

void screenshot(const SwaySession& sway, const QString& name)
{
    EXPECT_TRUE(sway.screenshot(screenshotPath(name))) << name.toStdString();
}

bool inside()
{
    return qEnvironmentVariableIsSet(insideVariable);
}

// The session, with a compositor that gives the focus to a window whose
// client asks for it (sway's own default only marks it urgent).
std::unique_ptr<SwaySession> startSway(QSize output = QSize(1024, 768))
{
    auto sway = std::make_unique<SwaySession>(output, QStringList{QStringLiteral("focus_on_window_activation focus")});
    if (!sway->start()) {
        ADD_FAILURE() << sway->failure().toStdString();
        return nullptr;
    }
    return sway;
}

QString text(const QJsonObject& node, const char* key)
{
    return node.value(QLatin1String(key)).toString();
}

bool focused(const SwaySession& sway, qint64 pid)
{
    const auto view = sway.viewOf(pid);
    return view && view->value(QLatin1String("focused")).toBool();
}

// Runs this program's case `name` as a client of the session on Qt's
// `platform`, and checks that it passed.
void runInside(const SwaySession& sway, const char* name, const QString& platform)
{
    QProcessEnvironment environment = sway.clientEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QString::fromLatin1(insideVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=WaylandSessionDesktopTest.") + QString::fromLatin1(name)});
    ASSERT_TRUE(pumpUntil([&] { return child.state() == QProcess::NotRunning; }, 60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace

TEST(WaylandSessionDesktopTest, PlayerRunsThroughXWaylandFloatsAndComesForward)
{
    if (inside()) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    if (const QString missing = SwaySession::missingProgram(); !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    }
    if (!QFileInfo(executable()).isExecutable()) {
        GTEST_SKIP() << "the application is not built";
    }
    const auto sway = startSway();
    ASSERT_TRUE(sway);
    // The player remembers a place of its own, away from the middle where
    // sway puts a floating window.
    QTemporaryDir config;
    ASSERT_TRUE(QDir(config.path()).mkpath(QStringLiteral("Versetide")));
    QFile settings(config.filePath(QStringLiteral("Versetide/Versetide.conf")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QByteArray("[General]\n") + PlayerOverlayPanel::autosaveName + "=150 100 640 440\n");
    settings.close();
    QProcessEnvironment environment = sway->clientEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(executable(), {QStringLiteral("--preview")});
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(pumpUntil([&] { return sway->viewOf(first.processId()).has_value(); }, 30000)) << "the player shows";
    pumpUntil([] { return false; }, 1000);
    screenshot(*sway, QStringLiteral("1-player-floating"));
    const QJsonObject player = *sway->viewOf(first.processId());
    EXPECT_EQ(text(player, "shell"), QStringLiteral("xwayland")) << "an X11 window, through XWayland";
    EXPECT_EQ(text(player, "type"), QStringLiteral("floating_con")) << "floating, not tiled";
    const QJsonObject geometry = player.value(QLatin1String("geometry")).toObject();
    EXPECT_EQ(QSize(geometry.value(QLatin1String("width")).toInt(), geometry.value(QLatin1String("height")).toInt()),
              playerSize)
        << "at its own size";
    EXPECT_TRUE(pumpUntil(
        [&] {
            const QJsonObject rect = sway->viewOf(first.processId())->value(QLatin1String("rect")).toObject();
            return QPoint(rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt())
                == QPoint(150, 100);
        },
        5000))
        << "at its own place: "
        << QJsonDocument(sway->viewOf(first.processId())->value(QLatin1String("rect")).toObject())
               .toJson(QJsonDocument::Compact)
               .toStdString();
    QString log;
    EXPECT_TRUE(pumpUntil(
        [&] {
            log += QString::fromUtf8(first.readAllStandardError());
            return log.contains(QLatin1String("platform \"xcb\" through XWayland"));
        },
        5000))
        << "the log says which platform was taken and why";

    // Another window takes the focus; a second launch gives it back.
    QProcess other;
    QProcessEnvironment otherEnvironment = sway->clientEnvironment();
    otherEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    otherEnvironment.insert(QString::fromLatin1(insideVariable), QStringLiteral("1"));
    other.setProcessEnvironment(otherEnvironment);
    other.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=WaylandSessionDesktopTest.InsideAnotherWindow")});
    ASSERT_TRUE(pumpUntil([&] { return focused(*sway, other.processId()); }, 30000))
        << "the other window has the focus";
    EXPECT_FALSE(focused(*sway, first.processId()));
    pumpUntil([] { return false; }, 800);
    screenshot(*sway, QStringLiteral("2-another-window-focused"));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(executable(), {QStringLiteral("--preview")});
    ASSERT_TRUE(pumpUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(pumpUntil([&] { return focused(*sway, first.processId()); }, 10000))
        << "the second launch brought the player forward";
    EXPECT_EQ(first.state(), QProcess::Running) << "the first instance keeps running";
    pumpUntil([] { return false; }, 500);
    screenshot(*sway, QStringLiteral("3-raised-by-second-launch"));

    other.kill();
    other.waitForFinished(3000);
    first.terminate();
    EXPECT_TRUE(pumpUntil([&] { return first.state() == QProcess::NotRunning; }));
}

TEST(WaylandSessionDesktopTest, NativeWaylandSaysWhatItCannotDo)
{
    if (inside()) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    if (const QString missing = SwaySession::missingProgram(); !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    }
    const auto sway = startSway();
    ASSERT_TRUE(sway);
    runInside(*sway, "InsideNativeWayland", QStringLiteral("wayland"));
}

TEST(WaylandSessionDesktopTest, OnXWaylandBubblesOpenBesideTheirOpenerAndStay)
{
    if (inside()) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    if (const QString missing = SwaySession::missingProgram({QStringLiteral("xwininfo")}); !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    }
    const auto sway = startSway(QSize(1280, 900));
    ASSERT_TRUE(sway);
    runInside(*sway, "InsideXWaylandBubbles", QStringLiteral("xcb"));
}

// A window of another application, held until the outer case ends it.
TEST(WaylandSessionDesktopTest, InsideAnotherWindow)
{
    if (!inside()) {
        GTEST_SKIP() << "runs in the session its outer case starts";
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Another application"));
    window.resize(400, 300);
    window.show();
    pumpUntil([] { return false; }, 60000);
}

TEST(WaylandSessionDesktopTest, InsideXWaylandBubbles)
{
    if (!inside()) {
        GTEST_SKIP() << "runs in the session its outer case starts";
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    test::PreviewSettingsApp preview;
    // In the lower right corner, clear of the openers: sway places a
    // floating window where it asks to be when it maps it, and centres it
    // again when it asks to move later.
    preview.harness.temp->set(QString::fromLatin1(PlayerOverlayPanel::autosaveName), QStringLiteral("630 450 640 440"));
    PlayerOverlayPanel* panel = test::launchPlayer(preview);
    ASSERT_NE(panel, nullptr) << "the player shows";
    // The settings window may tile; its bubbles float beside their opener.
    PlayerSettings* settings = test::openSettings(preview);
    ASSERT_NE(settings, nullptr) << "the settings window shows, focused";
    const qulonglong settingsWindow = settings->windowHandle()->winId();
    QTest::qWait(500);
    for (const test::BubbleOpener& o : test::bubbleOpeners) {
        QAbstractButton* opener = o.find(settings);
        ASSERT_NE(opener, nullptr) << o.name;
        ASSERT_TRUE(test::bringIntoView(settings, opener)) << o.name;
        const QRect at(opener->mapToGlobal(QPoint(0, 0)), opener->size());
        ASSERT_FALSE(panel->frameGeometry().contains(at.center())) << o.name << ": the player leaves the opener free";

        // Clicked in the program: the X server's fake input may not reach
        // XWayland's clients.
        const QPointer<SettingsPopover> popover = test::openBubble(opener, [](QWidget* button) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        });
        ASSERT_TRUE(popover) << o.name;
        const qulonglong bubbleWindow = popover->windowHandle()->winId();
        const QString bubbleID = QString::number(bubbleWindow);
        // Give the compositor its time to place, frame or focus it.
        QTest::qWait(1500);
        ASSERT_TRUE(popover && popover->isVisible()) << o.name << ": the bubble stays open";
        const QJsonObject tree = SwaySession::clientTree();
        ASSERT_FALSE(tree.isEmpty());
        EXPECT_FALSE(SwaySession::viewOfWindow(tree, bubbleWindow))
            << o.name << ": sway neither tiles, centres nor frames it";
        const auto settingsView = SwaySession::viewOfWindow(tree, settingsWindow);
        ASSERT_TRUE(settingsView) << o.name;
        EXPECT_TRUE(settingsView->value(QLatin1String("focused")).toBool())
            << o.name << ": the settings window keeps the focus";
        EXPECT_TRUE(settings->isActiveWindow()) << o.name;
        const QRect bubble = test::shownGeometry(bubbleID);
        EXPECT_EQ(bubble, popover->geometry()) << o.name;
        EXPECT_EQ(test::shownGeometry(QString::number(settingsWindow)).topLeft(), settings->geometry().topLeft())
            << o.name << ": Qt knows where the settings are";
        EXPECT_TRUE(test::besideOpener(bubble, *opener)) << o.name;
        const QString shot = screenshotPath(QStringLiteral("bubble-") + QString::fromLatin1(o.name));
        ASSERT_TRUE(SwaySession::clientScreenshot(shot)) << o.name;
        EXPECT_GT(test::shownShare(QImage(shot), popover->grab().toImage(), bubble.topLeft()), 0.95)
            << o.name << ": the bubble shows in front";

        // Closed by the person only: Escape, sent in the program as well.
        QTest::keyClick(settings, Qt::Key_Escape);
        EXPECT_TRUE(pumpUntil([&] { return !popover || !popover->isVisible(); }, 5000)) << o.name;
    }
}

TEST(WaylandSessionDesktopTest, InsideNativeWayland)
{
    if (!inside()) {
        GTEST_SKIP() << "runs in the session its outer case starts";
    }
    ASSERT_TRUE(WindowSystem::nativeWayland()) << QGuiApplication::platformName().toStdString();

    // The window settings say what Wayland gives no client, and the pin's
    // switch shows off, whatever is stored.
    test::FakeSettingsHost host;
    host.pinnedValue = true;
    test::ManualFrameClock frameClock;
    test::FixedWorkspace workspace;
    FloatingPlayerSettings page({.model = &host, .workspace = &workspace, .frameClock = &frameClock});
    SettingsToggle* pinned = page.pinnedToggle();
    EXPECT_EQ(pinned->row()->information()->detail(), PlatformWording::alwaysOnTopWaylandDetail());
    EXPECT_FALSE(pinned->switchControl()->isEnabled());
    EXPECT_FALSE(pinned->switchControl()->isChecked());
    bool moveNote = false;
    for (const SettingsRow* row : page.findChildren<SettingsRow*>()) {
        moveNote = moveNote || row->information()->detail() == PlatformWording::moveAndResizeWaylandDetail();
    }
    EXPECT_TRUE(moveNote) << "the move and resize row says the compositor places the window";

    // The remembered place stays; only the size is new.
    test::ManualClock clock;
    test::TempDefaults temp;
    const QString key = QString::fromLatin1(PlayerOverlayPanel::autosaveName);
    temp->set(key, QStringLiteral("120 90 640 440"));
    PlayerModel model(PlayerServices{}, temp.defaults(), clock);
    PlayerOverlayPanel panel(model, temp.defaults());
    panel.setContent(new QWidget);
    panel.adopt();
    ASSERT_TRUE(pumpUntil([&] { return panel.isVisible() && panel.windowHandle()->isExposed(); }, 10000));
    // The compositor sizes the window (sway tiles it); any size it gives
    // is saved with the place that was known.
    panel.resize(700, 500);
    const auto stored = [&] { return temp->string(key).value_or(QString()); };
    ASSERT_TRUE(pumpUntil([&] { return stored() != QStringLiteral("120 90 640 440"); }, 5000))
        << stored().toStdString();
    pumpUntil([] { return false; }, 500);
    EXPECT_EQ(stored(), PlayerOverlayPanel::frameText(QRectF(120, 90, panel.width(), panel.height())));
}

} // namespace vt
