/*
 * Runs a private X server, Xvfb, with a window manager and, on request, a compositor and a
 * taskbar, and reruns a test inside it. start() retries startOnce(), which learns the display name
 * that the other processes then receive through DISPLAY, so startCompositor(), startTaskbar() and
 * runInside() come after it. Readiness is polled with pumpUntil(), mostly by asking X tools what
 * the display holds. The free functions act on the display of the calling process, unless
 * runProgram() is given another environment.
 */
#include "XDisplay.h"

#include "EventLoop.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

namespace vt::test {

// Blocks for up to five seconds. An empty result stands for a failed start, a timeout, a nonzero
// exit code or a program that printed nothing; callers cannot tell these apart. An empty
// `environment` means that the program inherits this process's own.
QString runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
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

QString windowProperty(const QWidget& widget, const QString& property)
{
    // Changing a widget's flags makes a new native window: ask for the current one.
    const QString id = QString::number(widget.windowHandle() ? widget.windowHandle()->winId() : 0);
    return runProgram(QStringLiteral("xprop"), {QStringLiteral("-id"), id, property});
}

QRect shownGeometry(const QString& id)
{
    const QString info = runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const auto number = [&](const char* label) {
        // Takes the first whole number after the label: "Width: 640" gives 640 and "Absolute
        // upper-left X:  -12" gives -12. Matching is case-sensitive, so "Border width" is not
        // taken for "Width". A missing label gives 0, so a failed xwininfo yields an all-zero
        // rectangle.
        const QRegularExpression pattern(QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)"));
        return pattern.match(info).captured(1).toInt();
    };
    return {number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height")};
}

bool overrideRedirect(const QString& id)
{
    return runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id})
        .contains(QStringLiteral("Override Redirect State: yes"));
}

bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(5000) && process.exitCode() == 0;
}

bool click(QWidget* widget)
{
    // xdotool takes screen coordinates, so the widget's centre is mapped to the screen first. True
    // means that xdotool ran, not that the widget has handled the click: its events still have to
    // go through the event loop.
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    return xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

XDisplay::XDisplay(QSize screen, WindowManager manager) : m_screen(screen), m_manager(manager)
{
}

XDisplay::~XDisplay()
{
    stop();
}

namespace {

void end(QProcess& process)
{
    // A process that was not started or has already ended is skipped, so stop() may be called
    // repeatedly and after a partial start.
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
}

} // namespace

void XDisplay::stop()
{
    // The server goes last, so the others are asked to end while their display still exists.
    for (QProcess* process : {&m_taskbar, &m_compositor, &m_openbox, &m_xvfb}) {
        end(*process);
    }
}

QString XDisplay::missingProgram(const QStringList& programs)
{
    for (const QString& program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            return program;
        }
    }
    return {};
}

bool XDisplay::start()
{
    // Servers starting side by side can be handed the same display number,
    // where the later window manager finds the first one and ends: start
    // again on a fresh server.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (startOnce()) {
            return true;
        }
        // Frees the QProcess members for the next attempt, since one whose process still runs
        // cannot be started again.
        stop();
    }
    return false;
}

bool XDisplay::startOnce()
{
    const QString geometry = QStringLiteral("%1x%2x24").arg(m_screen.width()).arg(m_screen.height());
    // With -displayfd 1 the server picks a free display number itself and writes it as a line on
    // standard output once it is ready.
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  geometry, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // The wait also ends when Xvfb has exited, which saves the rest of the ten seconds; the empty
    // line read below then reports it.
    if (!m_xvfb.waitForStarted(5000)
        || !pumpUntil([&] { return m_xvfb.canReadLine() || m_xvfb.state() == QProcess::NotRunning; }, 10000)) {
        m_failure = QStringLiteral("Xvfb named no display");
        return false;
    }
    const QString number = QString::fromUtf8(m_xvfb.readLine()).trimmed();
    if (number.isEmpty()) {
        m_failure = QStringLiteral("Xvfb ended: ") + QString::fromUtf8(m_xvfb.readAllStandardError());
        return false;
    }
    // A line of "99" becomes the display name ":99".
    m_name = QStringLiteral(":") + number;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    m_openbox.setProcessEnvironment(environment);
    // Standard error stays readable because the failure message below quotes it.
    m_openbox.setStandardOutputFile(QProcess::nullDevice());
    // m_openbox holds whichever manager was chosen, i3 included.
    const QString manager = m_manager == WindowManager::i3 ? QStringLiteral("i3") : QStringLiteral("openbox");
    if (m_manager == WindowManager::i3) {
        // Its own short configuration: the system's starts a bar, and one
        // without a version line is taken for an old one and given a bar too.
        const QString path = m_configuration.filePath(QStringLiteral("i3.conf"));
        QFile configuration(path);
        if (!configuration.open(QIODevice::WriteOnly)
            || configuration.write("# i3 config file (v4)\nfont pango:DejaVu Sans 8\n") < 0) {
            m_failure = QStringLiteral("no i3 configuration");
            return false;
        }
        configuration.close();
        m_openbox.start(manager, {QStringLiteral("-c"), path});
    } else {
        m_openbox.start(manager, {QStringLiteral("--sm-disable")});
    }
    if (!m_openbox.waitForStarted(5000)) {
        m_failure = manager + QStringLiteral(" did not start");
        return false;
    }
    // The window manager is in charge once it names its check window.
    const bool managed = pumpUntil(
        [&] {
            return m_openbox.state() == QProcess::NotRunning
                || runProgram(QStringLiteral("xprop"),
                              {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, environment)
                       .contains(QStringLiteral("window id"));
        },
        // A loaded machine can keep openbox from its first request for a while.
        20000);
    if (!managed || m_openbox.state() == QProcess::NotRunning) {
        m_failure =
            QStringLiteral("%1 did not take the display %2 (%3): %4")
                .arg(manager, m_name,
                     m_openbox.state() == QProcess::NotRunning ? QStringLiteral("ended") : QStringLiteral("running"),
                     QString::fromUtf8(m_openbox.readAllStandardError()));
        return false;
    }
    return true;
}

void XDisplay::stopWindowManager()
{
    // The server and the other processes keep running, so windows lose their manager but not their
    // display.
    end(m_openbox);
}

bool XDisplay::startCompositor(const QString& program, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    m_compositor.setProcessEnvironment(environment);
    m_compositor.setStandardOutputFile(QProcess::nullDevice());
    m_compositor.setStandardErrorFile(QProcess::nullDevice());
    m_compositor.start(program, arguments);
    if (!m_compositor.waitForStarted(5000)) {
        m_failure = QStringLiteral("%1 did not start").arg(program);
        return false;
    }
    // Both compositors name the window that holds their selection after
    // themselves.
    const QString named = QStringLiteral("\"%1\"").arg(program);
    const bool holding = pumpUntil(
        [&] {
            return m_compositor.state() == QProcess::NotRunning
                || runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")},
                              environment)
                       .contains(named);
        },
        10000);
    // As in startOnce(), the wait also ends when the process does, so its state decides.
    if (!holding || m_compositor.state() == QProcess::NotRunning) {
        m_failure = QStringLiteral("%1 did not take the display %2").arg(program, m_name);
        return false;
    }
    return true;
}

bool XDisplay::startTaskbar()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    m_taskbar.setProcessEnvironment(environment);
    m_taskbar.setStandardOutputFile(QProcess::nullDevice());
    m_taskbar.setStandardErrorFile(QProcess::nullDevice());
    // The packaged panel, named so that tint2 writes no copy of it into the
    // home folder.
    m_taskbar.start(QStringLiteral("tint2"), {QStringLiteral("-c"), QStringLiteral("/etc/xdg/tint2/tint2rc")});
    if (!m_taskbar.waitForStarted(5000)) {
        m_failure = QStringLiteral("tint2 did not start");
        return false;
    }
    const bool shown = pumpUntil(
        [&] {
            return m_taskbar.state() == QProcess::NotRunning
                // Anywhere in the tree: a window manager may frame the panel.
                || runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")},
                              environment)
                       .contains(QStringLiteral("\"tint2\""));
        },
        10000);
    if (!shown || m_taskbar.state() == QProcess::NotRunning) {
        m_failure = QStringLiteral("tint2 showed no panel on %1").arg(m_name);
        return false;
    }
    // Let it lay out the windows it lists.
    pumpUntil([] { return false; }, 1000);
    return true;
}

XDisplay::Result XDisplay::runCase(const QString& testName, const char* insideVariable)
{
    // The rerun test reaches this call again in the child process. The variable set by runInside()
    // stops it there, so the child does not start another display and another child.
    if (qEnvironmentVariableIsSet(insideVariable)) {
        return {0, {}, QStringLiteral("the inner case runs instead")};
    }
    if (const QString missing = missingProgram(); !missing.isEmpty()) {
        return {0, {}, missing + QStringLiteral(" is not installed")};
    }
    // Local to this call: its destructor ends the server and the manager once the inner run has
    // returned.
    XDisplay display;
    if (!display.start()) {
        return {-1, QStringLiteral("the X display did not start: ") + display.m_failure};
    }
    return display.runInside(testName, QString::fromLatin1(insideVariable));
}

XDisplay::Result XDisplay::runInside(const QString& testName, const QString& insideVariable,
                                     const QProcessEnvironment& extra) const
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(insideVariable, QStringLiteral("1"));
    // Inserted last, so `extra` can replace the values set above, DISPLAY and QT_QPA_PLATFORM
    // among them. It can add or change variables but not remove one.
    for (const QString& key : extra.keys()) {
        environment.insert(key, extra.value(key));
    }
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same test executable again, limited to the one test. `testName` is a gtest
    // filter, so it takes the full form Suite.Case.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + testName});
    // Pumping instead of blocking keeps this process's event loop running while the child works,
    // for up to 60 seconds. A child that does not start or finish gives -1 with the output so far;
    // otherwise its own exit code is passed on.
    if (!child.waitForStarted(5000) || !pumpUntil([&] { return child.state() == QProcess::NotRunning; }, 60000)) {
        child.kill();
        child.waitForFinished(3000);
        return {-1, QString::fromUtf8(child.readAll()), {}};
    }
    return {child.exitCode(), QString::fromUtf8(child.readAll()), {}};
}

} // namespace vt::test
