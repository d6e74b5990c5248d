// The widget player window against a real X server and window manager: the
// test starts Xvfb and openbox and runs its inner case in a child process on
// that display, where _NET_WM_STATE is read back with xprop.

#include "platform/PlayerWindow.h"

#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::pumpUntil;

namespace {

const char* insideVariable = "VT_PLAYER_WINDOW_INSIDE_X";

QString run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {})
{
    QProcess process;
    if (!environment.isEmpty()) {
        process.setProcessEnvironment(environment);
    }
    process.start(program, arguments);
    if (!process.waitForFinished(5000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The native window of the widget: changing its flags makes a new one.
QString nativeID(const QWidget& widget)
{
    return QString::number(widget.windowHandle() ? widget.windowHandle()->winId() : 0);
}

QString netWmState(const QWidget& widget)
{
    return run(QStringLiteral("xprop"),
               {QStringLiteral("-id"), nativeID(widget), QStringLiteral("_NET_WM_STATE")});
}

// The desktop the window manager put the window on; 4294967295 is all.
QString netWmDesktop(const QWidget& widget)
{
    return run(QStringLiteral("xprop"),
               {QStringLiteral("-id"), nativeID(widget), QStringLiteral("_NET_WM_DESKTOP")})
        .section(QLatin1Char('='), 1)
        .trimmed();
}

struct XDisplay {
    QProcess xvfb;
    QProcess openbox;
    QString name;

    ~XDisplay()
    {
        for (QProcess* process : {&openbox, &xvfb}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(3000)) {
                    process->kill();
                    process->waitForFinished(3000);
                }
            }
        }
    }

    bool start()
    {
        xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp")});
        if (!xvfb.waitForStarted(5000)
            || !pumpUntil([&] { return xvfb.canReadLine() || xvfb.state() == QProcess::NotRunning; }, 10000)) {
            return false;
        }
        const QString number = QString::fromUtf8(xvfb.readLine()).trimmed();
        if (number.isEmpty()) {
            return false;
        }
        name = QStringLiteral(":") + number;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), name);
        openbox.setProcessEnvironment(environment);
        openbox.setStandardOutputFile(QProcess::nullDevice());
        openbox.setStandardErrorFile(QProcess::nullDevice());
        openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!openbox.waitForStarted(5000)) {
            return false;
        }
        // The window manager is in charge once it names its check window.
        return pumpUntil(
            [&] {
                return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                           environment)
                    .contains(QStringLiteral("window id"));
            },
            10000);
    }
};

} // namespace

TEST(PlayerWindowTest, StatesOnARealWindowManager)
{
    if (qEnvironmentVariableIsSet(insideVariable)) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    for (const char* program : {"Xvfb", "openbox", "xprop"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            GTEST_SKIP() << program << " is not installed";
        }
    }
    XDisplay display;
    ASSERT_TRUE(display.start());

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(insideVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=PlayerWindowTest.InsideX")});
    ASSERT_TRUE(child.waitForStarted(5000));
    ASSERT_TRUE(pumpUntil([&] { return child.state() == QProcess::NotRunning; }, 60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST(PlayerWindowTest, InsideX)
{
    if (!qEnvironmentVariableIsSet(insideVariable) || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    QWidget widget;
    widget.resize(240, 160);
    WidgetPlayerWindow window(&widget);
    window.setFloatingPanel(true);
    window.setLevel(PlayerWindow::floatingLevel);
    window.setCollectionBehavior(PlayerWindow::canJoinAllSpaces | PlayerWindow::fullScreenAuxiliary);
    window.orderFront();
    ASSERT_TRUE(pumpUntil([&] { return window.isVisible() && window.isExposed(); }));

    const auto has = [&](const char* state) { return netWmState(widget).contains(QLatin1String(state)); };
    EXPECT_TRUE(pumpUntil([&] { return has("_NET_WM_STATE_ABOVE"); })) << netWmState(widget).toStdString();
    // Sticky: on every desktop (openbox has no sticky state, only the desktop).
    EXPECT_TRUE(pumpUntil([&] { return netWmDesktop(widget) == QLatin1String("4294967295"); }))
        << netWmDesktop(widget).toStdString();
    EXPECT_TRUE(pumpUntil([&] { return has("_NET_WM_STATE_SKIP_TASKBAR"); })) << netWmState(widget).toStdString();

    // Unpinned: an ordinary window on one desktop.
    window.setFloatingPanel(false);
    window.setLevel(PlayerWindow::normalLevel);
    window.setCollectionBehavior(PlayerWindow::managed | PlayerWindow::fullScreenPrimary);
    EXPECT_TRUE(pumpUntil([&] { return !has("_NET_WM_STATE_ABOVE"); })) << netWmState(widget).toStdString();
    EXPECT_TRUE(pumpUntil([&] { return netWmDesktop(widget) == QLatin1String("0"); }))
        << netWmDesktop(widget).toStdString();
    EXPECT_TRUE(window.isVisible()) << "changing the flags keeps the window shown";

    bool exposureTold = false;
    QObject::connect(&window, &PlayerWindow::exposureChanged, [&] { exposureTold = true; });
    window.orderOut();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(exposureTold);
}
