#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

namespace vt::test {

// Runs a program to its end within 5 s and gives its output; empty when it
// failed or took longer.
QString runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {});

// The first of `programs` that is not installed; empty when all are.
QString missingProgram(const QStringList& programs);

// A private X server (Xvfb on a free display) with openbox managing it, and
// optionally a compositing manager; everything ends with the object.
class XDisplay {
public:
    explicit XDisplay(QSize screen = QSize(800, 600));
    ~XDisplay();

    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Starts the server and the window manager and waits until it manages.
    bool start();
    // Starts xcompmgr, which owns the compositing selection from then on.
    bool startCompositor();
    void stopCompositor();

    const QString& name() const { return m_name; }
    // The system environment with DISPLAY set to this server.
    QProcessEnvironment environment() const;

    // Runs one gtest case of the calling test program on this display (the
    // xcb platform), with `extra` added to its environment; true when it
    // passed. Its output lands in `output`.
    bool runCase(const QString& filter, const QProcessEnvironment& extra, QString* output, int timeoutMs = 60000) const;

private:
    QSize m_screen;
    QProcess m_xvfb;
    QProcess m_openbox;
    QProcess m_compositor;
    QString m_name;
};

} // namespace vt::test
