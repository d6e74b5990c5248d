#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

namespace vt::test {

// A private X display for desktop tests: Xvfb on a free display number, the
// openbox window manager and, on request, the xcompmgr compositor. Everything
// it started stops with it.
class XDisplay {
public:
    explicit XDisplay(QString screen = QStringLiteral("1024x768x24"));
    ~XDisplay();

    // The programs a desktop test needs that are not installed; empty when
    // all are there.
    static QStringList missing(const QStringList& programs);

    bool start(bool compositor = false);
    const QString& name() const { return m_name; }
    // The system environment with DISPLAY set to this display.
    QProcessEnvironment environment() const;

    // Runs a program on this display; its standard output, or an empty text
    // when it fails or takes longer than `timeoutMs`.
    QString run(const QString& program, const QStringList& arguments, int timeoutMs = 5000) const;

private:
    bool startHelper(QProcess& process, const QString& program, const QStringList& arguments);

    QString m_screen;
    QString m_name;
    QProcess m_xvfb;
    QProcess m_openbox;
    QProcess m_compositor;
};

// Runs a program with an environment; its output, or empty on failure.
QString runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {},
                   int timeoutMs = 5000);

} // namespace vt::test
