#include "XDisplay.h"

#include "EventLoop.h"

#include <QStandardPaths>

namespace vt::test {

QString runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                   int timeoutMs)
{
    QProcess process;
    if (!environment.isEmpty()) {
        process.setProcessEnvironment(environment);
    }
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

XDisplay::XDisplay(QString screen) : m_screen(std::move(screen)) {}

XDisplay::~XDisplay()
{
    for (QProcess* process : {&m_compositor, &m_openbox, &m_xvfb}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
    }
}

QStringList XDisplay::missing(const QStringList& programs)
{
    QStringList absent;
    for (const QString& program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            absent.append(program);
        }
    }
    return absent;
}

QProcessEnvironment XDisplay::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    return environment;
}

QString XDisplay::run(const QString& program, const QStringList& arguments, int timeoutMs) const
{
    return runProgram(program, arguments, environment(), timeoutMs);
}

bool XDisplay::startHelper(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.setProcessEnvironment(environment());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForStarted(5000);
}

bool XDisplay::start(bool compositor)
{
    m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), m_screen, QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp")});
    if (!m_xvfb.waitForStarted(5000)
        || !pumpUntil([&] { return m_xvfb.canReadLine() || m_xvfb.state() == QProcess::NotRunning; }, 10000)) {
        return false;
    }
    const QString number = QString::fromUtf8(m_xvfb.readLine()).trimmed();
    if (number.isEmpty()) {
        return false;
    }
    m_name = QStringLiteral(":") + number;
    if (!startHelper(m_openbox, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")})) {
        return false;
    }
    // The window manager is in charge once it names its check window.
    if (!pumpUntil(
            [&] {
                return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QStringLiteral("window id"));
            },
            10000)) {
        return false;
    }
    if (!compositor) {
        return true;
    }
    if (!startHelper(m_compositor, QStringLiteral("xcompmgr"), {})) {
        return false;
    }
    // xcompmgr names the window that owns the compositing selection.
    return pumpUntil(
        [&] {
            return run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")})
                .contains(QStringLiteral("\"xcompmgr\""));
        },
        10000);
}

} // namespace vt::test
