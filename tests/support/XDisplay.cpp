#include "XDisplay.h"

#include "EventLoop.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace vt::test {

namespace {

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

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

QString missingProgram(const QStringList& programs)
{
    for (const QString& program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            return program;
        }
    }
    return {};
}

XDisplay::XDisplay(QSize screen) : m_screen(screen) {}

XDisplay::~XDisplay()
{
    stop(m_compositor);
    stop(m_openbox);
    stop(m_xvfb);
}

QProcessEnvironment XDisplay::environment() const
{
    QProcessEnvironment out = QProcessEnvironment::systemEnvironment();
    out.insert(QStringLiteral("DISPLAY"), m_name);
    return out;
}

bool XDisplay::start()
{
    const QString geometry = QStringLiteral("%1x%2x24").arg(m_screen.width()).arg(m_screen.height());
    m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), geometry, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_xvfb.waitForStarted(5000)
        || !pumpUntil([&] { return m_xvfb.canReadLine() || m_xvfb.state() == QProcess::NotRunning; }, 10000)) {
        return false;
    }
    const QString number = QString::fromUtf8(m_xvfb.readLine()).trimmed();
    if (number.isEmpty()) {
        return false;
    }
    m_name = QStringLiteral(":") + number;
    const QProcessEnvironment env = environment();
    m_openbox.setProcessEnvironment(env);
    m_openbox.setProcessChannelMode(QProcess::MergedChannels);
    m_openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_openbox.waitForStarted(5000)) {
        return false;
    }
    // The window manager is in charge once it names its check window.
    const bool managed = pumpUntil(
        [&] {
            return m_openbox.state() == QProcess::NotRunning
                || runProgram(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                              env)
                       .contains(QStringLiteral("window id"));
        },
        20000);
    if (!managed || m_openbox.state() == QProcess::NotRunning) {
        qWarning("openbox did not take %s: %s", qPrintable(m_name), m_openbox.readAll().constData());
        return false;
    }
    return true;
}

bool XDisplay::startCompositor()
{
    m_compositor.setProcessEnvironment(environment());
    m_compositor.setStandardOutputFile(QProcess::nullDevice());
    m_compositor.setStandardErrorFile(QProcess::nullDevice());
    m_compositor.start(QStringLiteral("xcompmgr"), {});
    // It takes the compositing selection at once; clients notice on their own.
    return m_compositor.waitForStarted(5000);
}

void XDisplay::stopCompositor()
{
    stop(m_compositor);
}

bool XDisplay::runCase(const QString& filter, const QProcessEnvironment& extra, QString* output, int timeoutMs) const
{
    QProcess child;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const QString& key : extra.keys()) {
        env.insert(key, extra.value(key));
    }
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    if (!child.waitForStarted(5000)) {
        return false;
    }
    const bool ended = pumpUntil([&] { return child.state() == QProcess::NotRunning; }, timeoutMs);
    if (!ended) {
        child.kill();
        child.waitForFinished(3000);
    }
    const QString text = QString::fromUtf8(child.readAll());
    if (output) {
        *output = text;
    }
    return ended && child.exitCode() == 0 && text.contains(QStringLiteral("[  PASSED  ] 1 test"));
}

} // namespace vt::test
