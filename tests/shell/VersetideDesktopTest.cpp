// The whole application as a person uses it, on a private X display with
// openbox and the trayer system tray: clicks and keys come from xdotool,
// window states from xprop and xwininfo, screenshots from ImageMagick's
// import (written to <build>/shell-screenshots). The first inner case runs the
// application in this test process, where the menus and the model can be
// read; the second runs the real executable.

#include "shell/VersetideApp.h"

#include "cinema/CinemaActions.h"

#include "model/ModelHarness.h"
#include "platform/ActivationPolicy.h"
#include "shell/MenuBarExtra.h"
#include "shell/PlayerMenu.h"
#include "shell/PlayerOverlayPanel.h"
#include "shell/PreviewLaunch.h"
#include "shell/SingleInstance.h"
#include "support/EventLoop.h"
#include "support/OtherXClient.h"
#include "support/XDisplay.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::pumpUntil;
using vt::test::XDisplay;

namespace {

// Marks the process that runs an inner case. runOuter passes the name to runInside, outer cases
// skip when it is set, and inside() asks for it, so an outer case never starts a display from
// within a display.
const char* insideVariable = "VT_DESKTOP_INSIDE_X";
// runOuter skips the case when one of these is not installed. A tool newly used by a case belongs
// here too; otherwise its absence shows only as empty output from run and a wait that times out.
const QStringList programs = {QStringLiteral("Xvfb"),   QStringLiteral("openbox"), QStringLiteral("xprop"),
                              QStringLiteral("trayer"), QStringLiteral("xdotool"), QStringLiteral("xwininfo"),
                              QStringLiteral("import")};

// The built program, which the cases start as a real process. runOuter requires it before every
// inner case, also for those that build the application in the test process.
QString executable()
{
    return QStringLiteral(VT_BINARY_DIR) + QStringLiteral("/src/app/versetide");
}

QString shotsFolder()
{
    return QStringLiteral(VT_BINARY_DIR) + QStringLiteral("/shell-screenshots");
}

// Runs a program to its end while this process keeps answering the display
// and the bus; its output, or nothing when it failed.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Up to 5 seconds to start and 10 to end. Past that the program is killed and reaped, so the
    // QProcess is not destroyed while its child still runs.
    if (!process.waitForStarted(5000) || !pumpUntil([&] { return process.state() == QProcess::NotRunning; }, 10000)) {
        process.kill();
        process.waitForFinished(3000);
        return {};
    }
    // A failure and a success that printed nothing both give an empty string, so callers can only
    // treat empty as "nothing found".
    return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

void screenshot(const QString& name)
{
    // The folder has to exist before import writes into it. The result of the capture is ignored:
    // a picture that could not be taken does not fail a case by itself.
    QDir().mkpath(shotsFolder());
    run(QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"),
         shotsFolder() + QLatin1Char('/') + name + QStringLiteral(".png")});
}

void click(QPoint global, int button = 1)
{
    // Moving and clicking go in one xdotool call, so the click follows its own move directly.
    // Button 1 is the left one and 3 the right. The call returns only after xdotool has ended,
    // with events handled meanwhile.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()), QStringLiteral("click"),
         QString::number(button)});
}

// How many windows of ours the tray's panel holds, as xwininfo shows it.
int trayIcons()
{
    // The tree prints a window's children below it and indented further. With the panel at column
    // 5, two lines at 8 and the next at 5, only the two lines at 8 are examined. If xwininfo fails
    // there is one empty line, and the count is 0.
    const QStringList lines =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}).split(QLatin1Char('\n'));
    // A blank line gives -1, which is never deeper than the panel's line and so ends its subtree.
    const auto indent = [](const QString& line) { return line.indexOf(QRegularExpression(QStringLiteral("\\S"))); };
    int icons = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].contains(QStringLiteral("(\"panel\" \"trayer\")"))) {
            continue;
        }
        for (qsizetype j = i + 1; j < lines.size() && indent(lines[j]) > indent(lines[i]); ++j) {
            // The whole line is searched, title and class alike, in either case; a line that names
            // the application twice still counts once.
            icons += lines[j].contains(QStringLiteral("versetide"), Qt::CaseInsensitive) ? 1 : 0;
        }
    }
    return icons;
}

// The yes or no form of trayIcons, in the shape pumpUntil takes as its condition.
bool trayHoldsIcon()
{
    return trayIcons() > 0;
}

// Keeps a trayer process running for as long as the object lives. Whatever needs the tray has to
// be destroyed before it.
struct Tray {
    QProcess process;

    bool start()
    {
        // Nobody reads what trayer prints, so it is discarded instead of being buffered here.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral("trayer"),
                      {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                       QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                       QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--SetDockType"),
                       QStringLiteral("true")});
        // A started process is not yet a tray: icons can be embedded only once it has announced
        // itself on the display, which is what Qt reports here.
        return process.waitForStarted(5000)
            && pumpUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000);
    }
    ~Tray()
    {
        // Asks trayer to end and kills it if it has not done so within 3 seconds. The wait after
        // the kill reaps the process before its QProcess goes.
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
};

// The application as main starts it, showing the preview, its icon
// embedded in the tray.
struct AppInTray {
    // The order of these members matters. The model is made from the harness, and the application
    // holds on to both, so they are declared first and destroyed last. The tray outlives them all.
    Tray tray;
    vt::test::ModelHarness h;
    std::unique_ptr<PlayerModel> model = h.make();
    SingleInstance instance;
    std::unique_ptr<VersetideApp> app;
    // Borrowed, not owned here: start() takes it from launchPreview, and it stays null when an
    // earlier step failed.
    PlayerOverlayPanel* panel = nullptr;

    // What did not come up, or nothing when everything did.
    std::optional<std::string> start()
    {
        // The tray comes first, so that the application finds one for its icon. Each step relies
        // on those before it; the first that fails is named and the rest are not tried.
        if (!tray.start()) {
            return "the tray did not start";
        }
        // The name must belong to this process, because the cases later start a second instance
        // and expect its request to arrive here.
        if (instance.claim() != SingleInstance::Claim::primary) {
            return "the single-instance name is taken";
        }
        // Written with new because the braced last argument has no type that std::make_unique
        // could deduce and forward.
        app.reset(new VersetideApp(*model, h.temp.defaults(), h.clock, ActivationPolicy::application(), {}));
        // With the application as context object, the connection ends when it is destroyed, which
        // happens before the instance goes.
        QObject::connect(&instance, &SingleInstance::reopenRequested, app.get(), &VersetideApp::reopen);
        panel = test::launchPreview(*model, *app);
        if (!panel) {
            return "the player did not show";
        }
        if (!pumpUntil(trayHoldsIcon)) {
            return "the tray did not embed the icon";
        }
        // The icon can be in the window tree before Qt knows where it lies. The cases click the
        // centre of this rectangle, so an empty one would send the click somewhere else.
        if (!pumpUntil([&] { return app->menuBarExtra().icon().geometry().width() > 0; })) {
            return "the tray icon has no place";
        }
        return std::nullopt;
    }
};

// Keeps the menu's order and drops hidden actions and separators, so the result compares directly
// with what a person reads.
QStringList visibleTexts(const QMenu& menu)
{
    QStringList out;
    for (const QAction* action : menu.actions()) {
        if (action->isVisible() && !action->isSeparator()) {
            out.append(action->text());
        }
    }
    return out;
}

// Clicks `text` in the next menu that pops up, once it shows. It acts from a
// timer, since a context menu runs its own event loop until it closes.
void chooseFromNextMenu(const QString& text)
{
    // On the heap, because it must outlive this call: the menu opens later. It ticks every 50 ms
    // until a popup menu offers the text, so each call has to be followed by an action that opens
    // such a menu.
    auto* timer = new QTimer;
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // On screen, not only shown: a click before the map lands beneath.
        if (!menu || !menu->isVisible() || !menu->windowHandle() || !menu->windowHandle()->isExposed()) {
            return;
        }
        for (QAction* action : menu->actions()) {
            if (action->isVisible() && action->text() == text) {
                // Stopped before the click is sent, since another tick could come while the menu
                // is still closing and click a second time.
                timer->stop();
                timer->deleteLater();
                // The action's rectangle is relative to the menu, while xdotool wants a point on
                // the screen.
                const QPoint at = menu->mapToGlobal(menu->actionGeometry(action).center());
                // Not waited for: this runs inside the menu's own event loop, which has to be free
                // again to receive the click.
                QProcess::startDetached(QStringLiteral("xdotool"),
                                        {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                         QStringLiteral("click"), QStringLiteral("1")});
                return;
            }
        }
    });
    timer->start();
}

// A click that does not wait, for one that opens a context menu.
void clickAndGo(QPoint global, int button)
{
    QProcess::startDetached(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                             QStringLiteral("click"), QString::number(button)});
}

// The window manager changes this property in its own time, so callers search the text for a
// state's name and usually poll until it appears or goes.
QString netWmState(const QWidget& window)
{
    return vt::test::windowProperty(window, QStringLiteral("_NET_WM_STATE"));
}

// Returns void because the GoogleTest macros that skip or assert leave the function they stand in.
// They leave only this function, not the calling test, which is why the outer cases call it last.
void runOuter(const QString& inner)
{
    if (const QString missing = XDisplay::missingProgram(programs); !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    }
    if (!QFileInfo(executable()).isExecutable()) {
        GTEST_SKIP() << "the application is not built";
    }
    // The display must live until runInside returns, since the inner case draws on it.
    XDisplay display(QSize(1024, 768));
    ASSERT_TRUE(display.start()) << display.failure().toStdString();
    // The inner case is picked by its full name, such as VersetideDesktopTest.InsideXInProcess.
    // Renaming an inner case means changing the string its outer case passes.
    const auto result =
        display.runInside(QStringLiteral("VersetideDesktopTest.") + inner, QString::fromLatin1(insideVariable));
    EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

// The variable alone is not enough: xdotool and the window properties reach only X windows, so Qt
// must also be running on its xcb platform.
bool inside()
{
    return qEnvironmentVariableIsSet(insideVariable) && QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

TEST(VersetideDesktopTest, ApplicationInTheTray)
{
    // The inner process holds the same tests. Without this check an outer case chosen there would
    // start yet another display.
    if (qEnvironmentVariableIsSet(insideVariable)) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    runOuter(QStringLiteral("InsideXInProcess"));
}

// Here both launches are real processes, whereas ApplicationInTheTray has the first instance
// inside the test.
TEST(VersetideDesktopTest, ExecutableAndSecondLaunch)
{
    if (qEnvironmentVariableIsSet(insideVariable)) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    runOuter(QStringLiteral("InsideXExecutable"));
}

// One continuous session: each step starts from the state the step before it left, with the panel
// shown or hidden and the location chosen, so the steps cannot be reordered on their own.
TEST(VersetideDesktopTest, InsideXInProcess)
{
    if (!inside()) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    AppInTray started;
    if (const std::optional<std::string> failure = started.start()) {
        FAIL() << *failure;
    }
    std::unique_ptr<PlayerModel>& model = started.model;
    VersetideApp& app = *started.app;
    PlayerOverlayPanel* panel = started.panel;
    QSystemTrayIcon& icon = app.menuBarExtra().icon();
    screenshot(QStringLiteral("1-preview-with-tray"));

    // A click on the tray icon opens the player menu with the song.
    PlayerMenu& menu = app.menuBarExtra().menu();
    click(icon.geometry().center());
    ASSERT_TRUE(pumpUntil([&] { return menu.isVisible(); }));
    // Only the first three visible entries are compared, so entries further down may change
    // without touching this case.
    EXPECT_EQ(visibleTexts(menu).mid(0, 3),
              (QStringList{QStringLiteral("Afterglow"), QStringLiteral("Neon Atlas"), QStringLiteral("Show Player")}));
    // A condition that is never true makes pumpUntil a plain wait that still handles events. It
    // gives the menu time to be drawn before the picture; the false result is expected and
    // ignored.
    pumpUntil([] { return false; }, 300);
    screenshot(QStringLiteral("2-tray-menu"));
    // The menu has to be gone before the next step, because an open popup would take the keys
    // meant for the panel.
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(pumpUntil([&] { return !menu.isVisible(); }));

    // Ctrl+L in the panel hides the lyrics, and again shows them.
    const QString panelID = QString::number(panel->winId());
    ASSERT_TRUE(model->showLyrics());
    // The key calls below name no window and go to whichever has the focus. --sync waits for the
    // window manager to activate the panel, and the next line waits until Qt has heard of it too.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), panelID});
    ASSERT_TRUE(pumpUntil([&] { return panel->isActiveWindow(); })) << "the panel has the keys";
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+l")});
    EXPECT_TRUE(pumpUntil([&] { return !model->showLyrics(); }));
    pumpUntil([] { return false; }, 600);
    screenshot(QStringLiteral("3-lyrics-hidden"));
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+l")});
    EXPECT_TRUE(pumpUntil([&] { return model->showLyrics(); }));

    // "Hide widget" from the panel's menu, then the tray's "Show Player":
    // the same panel comes back in the same process.
    chooseFromNextMenu(QStringLiteral("Hide widget"));
    clickAndGo(panel->mapToGlobal(QPoint(panel->width() / 2, panel->height() / 2)), 3);
    ASSERT_TRUE(pumpUntil([&] { return !panel->isVisible(); }));
    screenshot(QStringLiteral("4-widget-hidden"));
    chooseFromNextMenu(QStringLiteral("Show Player"));
    click(icon.geometry().center());
    // Qt calls a widget visible as soon as it is told to show it; being exposed means that it has
    // really come on the screen.
    EXPECT_TRUE(pumpUntil([&] { return panel->isVisible() && panel->windowHandle()->isExposed(); }));
    EXPECT_EQ(app.playerPanel(), panel);
    EXPECT_EQ(QString::number(panel->winId()), panelID) << "the same window";

    // A second launch raises the panel and ends; this instance stays.
    panel->playerWindow().close();
    ASSERT_TRUE(pumpUntil([&] { return !panel->isVisible(); }));
    // The second process gets a settings folder of its own. The rest of the environment is passed
    // on unchanged, since it needs the same display and session bus to find this instance.
    QTemporaryDir config;
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    second.setProcessEnvironment(environment);
    second.start(executable(), {QStringLiteral("--preview")});
    // Waits by handling events, not with waitForFinished: this process must answer the second one
    // over the bus, and a blocking wait would leave the request lying.
    ASSERT_TRUE(pumpUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(pumpUntil([&] { return panel->isVisible() && panel->windowHandle()->isExposed(); }));
    // Asks the bus which process owns the name. It must still be this one, so the second launch
    // has not taken it over. A failed call gives 0, which matches no process here.
    const QDBusReply<uint> owner =
        QDBusConnection::sessionBus().interface()->servicePid(QString::fromLatin1(SingleInstance::serviceName));
    EXPECT_EQ(qint64(owner.value()), QCoreApplication::applicationPid());
    screenshot(QStringLiteral("5-raised-by-second-launch"));

    // Dock alone: no tray icon. The tray alone: the panel leaves the taskbar.
    app.presence().setLocation(AppLocation::dock);
    EXPECT_TRUE(pumpUntil([] { return !trayHoldsIcon(); }));
    EXPECT_FALSE(netWmState(*panel).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));
    app.presence().setLocation(AppLocation::menuBar);
    EXPECT_TRUE(pumpUntil(trayHoldsIcon));
    EXPECT_TRUE(pumpUntil([&] { return netWmState(*panel).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")); }))
        << netWmState(*panel).toStdString();
    // Starts from the tray alone, so the taskbar entry has to come back while the icon stays where
    // it is.
    app.presence().setLocation(AppLocation::both);
    EXPECT_TRUE(pumpUntil([&] { return !netWmState(*panel).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")); }));
    EXPECT_TRUE(trayHoldsIcon());
}

// The application's objects are out of reach here, so everything is judged from outside: by
// windows, by the tray's contents and by process states.
TEST(VersetideDesktopTest, InsideXExecutable)
{
    if (!inside()) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    Tray tray;
    ASSERT_TRUE(tray.start());
    // Both launches share this one folder, as two starts by the same person would.
    QTemporaryDir config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());

    QProcess first;
    first.setProcessEnvironment(environment);
    // What the first instance writes to its error stream appears in the test's own output, where a
    // failed start can be read.
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(executable(), {QStringLiteral("--preview")});
    ASSERT_TRUE(first.waitForStarted(5000));
    // The search prints the numbers of the visible windows of this class. run gives an empty
    // string when it fails, so an empty result means that no such window is on screen.
    const auto playerWindow = [] {
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                    QStringLiteral("versetide")})
            .trimmed();
    };
    EXPECT_TRUE(pumpUntil(trayHoldsIcon, 20000)) << "the tray shows the icon";
    ASSERT_TRUE(pumpUntil([&] { return !playerWindow().isEmpty(); }, 20000)) << "the player panel shows";
    pumpUntil([] { return false; }, 800);
    screenshot(QStringLiteral("6-executable-preview"));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(executable(), {QStringLiteral("--preview")});
    ASSERT_TRUE(pumpUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running) << "the first instance keeps running";
    // Counted, not merely found: if the second launch had added an icon of its own, there would be
    // 2.
    EXPECT_EQ(trayIcons(), 1) << "one icon, still the first's";

    // A polite request to end, which the application has to follow by itself; the wait fails if it
    // keeps running.
    first.terminate();
    EXPECT_TRUE(pumpUntil([&] { return first.state() == QProcess::NotRunning; }));
}

TEST(VersetideDesktopTest, MinimiseAndRestore)
{
    if (qEnvironmentVariableIsSet(insideVariable)) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    runOuter(QStringLiteral("MinimiseInsideX"));
}

// Runs minimising and restoring once for each location and way back. Every round leaves the panel
// shown, which the next one needs to open its context menu.
TEST(VersetideDesktopTest, MinimiseInsideX)
{
    if (!inside()) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    AppInTray started;
    if (const std::optional<std::string> failure = started.start()) {
        FAIL() << *failure;
    }
    std::unique_ptr<PlayerModel>& model = started.model;
    VersetideApp& app = *started.app;
    PlayerOverlayPanel* panel = started.panel;
    QSystemTrayIcon& icon = app.menuBarExtra().icon();
    const QString panelID = QString::number(panel->winId());
    // The window manager's own record of the window: Normal while shown, Iconic while minimised.
    // It is read from the display, so it does not depend on what Qt believes.
    const auto wmState = [&] { return vt::test::windowProperty(*panel, QStringLiteral("WM_STATE")); };

    // As a taskbar restores a window: it asks the window manager to activate it.
    const auto fromTaskbar = [&] { run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), panelID}); };
    const auto fromTray = [&] {
        chooseFromNextMenu(QStringLiteral("Show Player"));
        click(icon.geometry().center());
    };
    // The exit code is not looked at here; what counts is the panel's state, which the loop checks
    // after each way back.
    const auto fromNewLaunch = [&] {
        QTemporaryDir config;
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        second.setProcessEnvironment(environment);
        second.start(executable(), {QStringLiteral("--preview")});
        pumpUntil([&] { return second.state() == QProcess::NotRunning; }, 20000);
    };
    // taskbarEntry says whether the location should give the panel a place in the taskbar, and
    // restore is the action that must bring it back.
    const struct {
        const char* name;
        AppLocation location;
        bool taskbarEntry;
        std::function<void()> restore;
    } cases[] = {
        {"both, from the taskbar", AppLocation::both, true, fromTaskbar},
        {"taskbar only, from the taskbar", AppLocation::dock, true, fromTaskbar},
        {"tray only, from the tray", AppLocation::menuBar, false, fromTray},
        {"tray only, by a new launch", AppLocation::menuBar, false, fromNewLaunch},
    };
    for (const auto& c : cases) {
        app.presence().setLocation(c.location);
        ASSERT_TRUE(pumpUntil([&] {
            // The property says "skip", the table says "has an entry", so the two must differ. For
            // the tray alone the state is present and taskbarEntry is false: true != false holds.
            return netWmState(*panel).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")) != c.taskbarEntry;
        })) << c.name;
        ASSERT_TRUE(pumpUntil([&] { return panel->windowHandle()->isExposed(); })) << c.name;
        pumpUntil([] { return false; }, 300);

        // "Minimize" from the player's own menu.
        chooseFromNextMenu(QStringLiteral("Minimize"));
        clickAndGo(panel->mapToGlobal(QPoint(panel->width() / 2, panel->height() / 2)), 3);
        EXPECT_TRUE(pumpUntil([&] { return wmState().contains(QStringLiteral("Iconic")); }))
            << c.name << ": " << wmState().toStdString();
        EXPECT_TRUE(pumpUntil([&] { return !model->widgetVisible(); })) << c.name << ": nothing paints";
        // Minimising must not change whether the panel is listed in the taskbar.
        EXPECT_EQ(netWmState(*panel).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), !c.taskbarEntry) << c.name;
        // Commas and spaces both become hyphens, so "both, from the taskbar" gives
        // minimised-both--from-the-taskbar.
        screenshot(QStringLiteral("minimised-") + QString::fromLatin1(c.name).replace(u',', u'-').replace(u' ', u'-'));

        c.restore();
        EXPECT_TRUE(pumpUntil([&] { return wmState().contains(QStringLiteral("Normal")); }))
            << c.name << ": " << wmState().toStdString();
        EXPECT_TRUE(pumpUntil([&] { return panel->windowHandle()->isExposed() && model->widgetVisible(); }))
            << c.name << ": painting again";
        EXPECT_FALSE(panel->isMinimized()) << c.name;
        EXPECT_EQ(QString::number(panel->winId()), panelID) << c.name << ": the same window";
        pumpUntil([] { return false; }, 300);
        const QString shot =
            QStringLiteral("restored-") + QString::fromLatin1(c.name).replace(u',', u'-').replace(u' ', u'-');
        screenshot(shot);
        // The picture shows the whole root window, so the panel's screen position can be used as a
        // pixel position. Its centre is compared with a spot near the lower left corner, (2, 765)
        // on a display 768 high. Equal colours would mean that only background is there. An image
        // that cannot be loaded gives two equal invalid colours and fails as well.
        const QImage restored(shotsFolder() + u'/' + shot + QStringLiteral(".png"));
        const QPoint centre = panel->geometry().center();
        EXPECT_NE(restored.pixelColor(centre), restored.pixelColor(2, restored.height() - 3))
            << c.name << ": the player is drawn again";
    }
}

TEST(VersetideDesktopTest, AWithdrawnPlayerComesBack)
{
    if (qEnvironmentVariableIsSet(insideVariable)) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    runOuter(QStringLiteral("WithdrawnInsideX"));
}

// Tries every way of withdrawing the window with every way of bringing it back, 2 times 3 rounds
// on the same panel. Each round must end with the panel on screen, since the next one withdraws it
// again.
TEST(VersetideDesktopTest, WithdrawnInsideX)
{
    if (!inside()) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    AppInTray started;
    if (const std::optional<std::string> failure = started.start()) {
        FAIL() << *failure;
    }
    VersetideApp& app = *started.app;
    PlayerOverlayPanel* panel = started.panel;
    QSystemTrayIcon& icon = app.menuBarExtra().icon();
    const QString panelID = QString::number(panel->winId());
    // The window as the server has it: on screen or not, and where.
    const auto onServer = [&] {
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), panelID});
        const auto number = [&](const char* label) {
            // Takes the number after a label, so "Width: 320" gives 320; the minus sign covers a
            // window that begins left of or above the screen. A label that is not found gives 0.
            const QRegularExpression pattern(QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)"));
            return pattern.match(info).captured(1).toInt();
        };
        const QRect frame(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                          number("Height"));
        // Viewable means that the window and all its parents are mapped.
        return std::pair{info.contains(QStringLiteral("IsViewable")), frame};
    };
    const auto pinnedAbove = [&] { return netWmState(*panel).contains(QStringLiteral("_NET_WM_STATE_ABOVE")); };
    // The frame taken below is the measure for every round, so the panel must first be shown,
    // pinned and given time to settle.
    ASSERT_TRUE(pumpUntil([&] { return onServer().first && pinnedAbove(); }));
    pumpUntil([] { return false; }, 500);
    const QRect frame = onServer().second;
    // If xwininfo failed, all four numbers are 0 and the rectangle is invalid, which ends the case
    // here instead of comparing against nothing.
    ASSERT_TRUE(frame.isValid());

    test::OtherXClient other;
    ASSERT_TRUE(other.isConnected());
    const struct {
        const char* name;
        std::function<void()> withdraw;
    } withdrawals[] = {
        {"an unmap another client sends", [&] { other.sendWithdrawal(quint32(panel->winId())); }},
        {"xdotool windowunmap",
         [&] {
             run(QStringLiteral("xdotool"), {QStringLiteral("windowunmap"), panelID});
         }},
    };
    const struct {
        const char* name;
        std::function<void()> bringBack;
    } ways[] = {
        {"Show Player in the tray",
         [&] {
             chooseFromNextMenu(QStringLiteral("Show Player"));
             click(icon.geometry().center());
         }},
        {"a second launch",
         [&] {
             QTemporaryDir config;
             QProcess second;
             QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
             environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
             second.setProcessEnvironment(environment);
             second.start(executable(), {QStringLiteral("--preview")});
             pumpUntil([&] { return second.state() == QProcess::NotRunning; }, 20000);
             EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
         }},
        {"the reopen call", [&] { app.reopen(); }},
    };
    for (const auto& w : withdrawals) {
        for (const auto& c : ways) {
            const std::string name = std::string(w.name) + ", then " + c.name;
            w.withdraw();
            // Waits for both sides: the server no longer shows the window, and the window manager
            // records it as neither normal nor minimised. Bringing it back sooner could cross with
            // a withdrawal still under way.
            ASSERT_TRUE(pumpUntil([&] {
                const QString state = vt::test::windowProperty(*panel, QStringLiteral("WM_STATE"));
                return !onServer().first && !state.contains(QStringLiteral("Normal"))
                    && !state.contains(QStringLiteral("Iconic"));
            })) << name
                << ": the window manager withdrew the player";
            // This is what makes the case hard: a plain show() on a widget that Qt counts as
            // visible changes nothing.
            ASSERT_TRUE(panel->isVisible()) << name << ": Qt still takes it for shown";

            c.bringBack();
            EXPECT_TRUE(pumpUntil([&] { return onServer().first; })) << name << ": on screen again";
            // The calls in the message run only when the check has failed, so they cost nothing
            // otherwise and report the place at that moment.
            EXPECT_TRUE(pumpUntil([&] { return onServer().second == frame; }))
                << name << ": in its place, at its size, not " << onServer().second.x() << "," << onServer().second.y()
                << " " << onServer().second.width() << "x" << onServer().second.height();
            EXPECT_TRUE(pumpUntil(pinnedAbove)) << name << ": pinned, " << netWmState(*panel).toStdString();
            EXPECT_TRUE(pumpUntil([&] { return started.model->widgetVisible(); })) << name << ": painting again";
            EXPECT_EQ(QString::number(panel->winId()), panelID) << name << ": the same window";
            pumpUntil([] { return false; }, 300);
            screenshot(QStringLiteral("back-") + QString::fromStdString(name).replace(u',', u'-').replace(u' ', u'-'));
        }
    }
}

TEST(VersetideDesktopTest, FullScreenKeys)
{
    if (qEnvironmentVariableIsSet(insideVariable)) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    runOuter(QStringLiteral("FullScreenKeysInsideX"));
}

TEST(VersetideDesktopTest, FullScreenKeysInsideX)
{
    if (!inside()) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    // No tray is needed for the keys. The order still matters: the application uses the model and
    // the harness and has to be destroyed before them.
    vt::test::ModelHarness h;
    auto model = h.make();
    VersetideApp app(*model, h.temp.defaults(), h.clock, ActivationPolicy::application(), {});
    PlayerOverlayPanel* panel = test::launchPreview(*model, app);
    ASSERT_NE(panel, nullptr) << "the player shows";
    // settled(false) asks for the "above" state, which only a pinned player is expected to have.
    ASSERT_TRUE(model->pinned());
    const QString panelID = QString::number(panel->winId());
    WidgetPlayerWindow& window = panel->playerWindow();
    const QRect screen = panel->screen()->geometry();
    ASSERT_TRUE(pumpUntil([&] { return netWmState(*panel).contains(QStringLiteral("_NET_WM_STATE_ABOVE")); }));
    pumpUntil([] { return false; }, 500);
    const QRect frame = panel->geometry();
    // If the normal frame filled the screen, the geometry could not tell the two states apart.
    ASSERT_NE(frame, screen);

    // Waits until the player's own flag, Qt's geometry and the window manager's property agree.
    // Leaving full screen also has to restore the old frame and the pin. It gives false when they
    // do not agree in time.
    const auto settled = [&](bool fullScreen) {
        return pumpUntil([&] {
            const QString states = netWmState(*panel);
            if (fullScreen) {
                return window.isFullScreen() && panel->geometry() == screen
                    && states.contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN"));
            }
            return !window.isFullScreen() && panel->geometry() == frame
                && !states.contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN"))
                && states.contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
        });
    };
    // fullScreen and recording are the state before the key is pressed, fullScreenAfter the state
    // expected once it has been handled.
    const struct {
        const char* name;
        bool fullScreen;
        bool recording;
        const char* key;
        bool fullScreenAfter;
    } cases[] = {
        {"F11 enters full screen", false, false, "F11", true},
        {"F11 leaves full screen", true, false, "F11", false},
        {"Escape leaves full screen", true, false, "Escape", false},
        {"Escape outside full screen does nothing", false, false, "Escape", false},
        {"Escape ends a recording first", true, true, "Escape", true},
    };
    for (const auto& c : cases) {
        // Brings the window to the state the case starts from, so a case does not depend on how
        // the one before it ended.
        if (window.isFullScreen() != c.fullScreen) {
            // As the actions menu's item does.
            CinemaActions::toggleFullScreen(window);
        }
        ASSERT_TRUE(settled(c.fullScreen)) << c.name << ": " << netWmState(*panel).toStdString();
        if (c.recording) {
            // While a shortcut is being recorded, Escape must only end the recording; the window
            // stays in full screen.
            app.shortcuts().setRecording(PlayerShortcutAction::pin);
        }
        run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), panelID});
        ASSERT_TRUE(pumpUntil([&] { return panel->isActiveWindow(); })) << c.name << ": the panel has the keys";
        pumpUntil([] { return false; }, 300);
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(c.key)});
        // Needed for the keys that should change nothing: settled would be true at once, before a
        // wrong reaction to the key had time to show.
        pumpUntil([] { return false; }, 600);
        // The size, the place and the pin come back with the window.
        EXPECT_TRUE(settled(c.fullScreenAfter)) << c.name << ": " << netWmState(*panel).toStdString() << " "
                                                << panel->geometry().width() << "x" << panel->geometry().height();
        EXPECT_EQ(model->cinemaWindowZoomed(), c.fullScreenAfter) << c.name;
        if (c.recording) {
            EXPECT_FALSE(app.shortcuts().recording()) << c.name;
        }
        screenshot(QStringLiteral("keys-") + QString::fromLatin1(c.name).replace(u' ', u'-'));
    }
    EXPECT_TRUE(model->pinned());

    // F11 held past the server's repeat delay (660 ms by default) toggles
    // once, however many repeats follow: the wait is the server's.
    if (window.isFullScreen()) {
        CinemaActions::toggleFullScreen(window);
    }
    ASSERT_TRUE(settled(false)) << netWmState(*panel).toStdString();
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), panelID});
    ASSERT_TRUE(pumpUntil([&] { return panel->isActiveWindow(); })) << "the panel has the keys";
    pumpUntil([] { return false; }, 300);
    int changes = 0;
    // Connected only now, so the change made above is not counted. The connection ends with this
    // object, before the counter it writes to goes.
    QObject counter;
    QObject::connect(&window, &PlayerWindow::fullScreenChanged, &counter, [&] { ++changes; });
    run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("F11")});
    // About 2340 ms of the 3000 lie beyond the delay of 660 ms, which leaves room for many
    // repeats.
    pumpUntil([] { return false; }, 3000);
    // Without the release the key would stay down on the server and go on repeating.
    run(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("F11")});
    pumpUntil([] { return false; }, 800);
    EXPECT_TRUE(settled(true)) << netWmState(*panel).toStdString();
    // The count is the real check: three toggles would also end in full screen and satisfy the
    // line above.
    EXPECT_EQ(changes, 1) << "times the held key toggled full screen";
    screenshot(QStringLiteral("keys-F11-held"));
}
