#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QWidget;

namespace vt::test {

// The output of a program that exited 0 within five seconds; empty otherwise.
QString runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {});

// A property of a widget's native window as xprop prints it ("_NET_WM_STATE").
QString windowProperty(const QWidget& widget, const QString& property);

// Where the X server shows the window `id`, as xwininfo reads it.
QRect shownGeometry(const QString& id);
// Whether the window `id` is one no window manager manages.
bool overrideRedirect(const QString& id);

// Runs xdotool on the display the process shows on; whether it succeeded.
bool xdotool(const QStringList& arguments);

// Clicks the middle of a widget the way a mouse does.
bool click(QWidget* widget);

// A private X server (Xvfb) on a free display with openbox (or i3) managing
// it, for tests of real window states. The test process itself stays
// offscreen: it runs its inner case on the display in a child (runInside).
class XDisplay {
public:
    enum class WindowManager { openbox, i3 };

    explicit XDisplay(QSize screen = QSize(800, 600), WindowManager manager = WindowManager::openbox);
    ~XDisplay();

    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // The programs it needs, for a clean skip when one is missing.
    static QString missingProgram(const QStringList& programs = {QStringLiteral("Xvfb"), QStringLiteral("openbox"),
                                                                 QStringLiteral("xprop")});

    bool start();
    const QString& name() const { return m_name; }
    // Why start() failed.
    const QString& failure() const { return m_failure; }
    // Starts a compositing manager (xcompmgr unless named) and waits until
    // it holds the display's compositing selection, so that a program
    // started next finds it.
    // Ends the window manager, for a case on a display nobody manages.
    void stopWindowManager();
    bool startCompositor(const QString& program = QStringLiteral("xcompmgr"), const QStringList& arguments = {});
    // Starts tint2 with its default panel (a taskbar, a tray and a clock
    // along the bottom edge) and waits until its panel shows.
    bool startTaskbar();
    // The server's and the compositor's processes, for measuring their work;
    // 0 for one not running.
    qint64 serverProcessId() const { return m_xvfb.processId(); }
    qint64 compositorProcessId() const { return m_compositor.processId(); }

    struct Result {
        int exitCode = -1;
        QString output;
        // Why the case did not run here; empty when it ran.
        QString skipped;
        bool passed() const { return exitCode == 0 && output.contains(QStringLiteral("[  PASSED  ] 1 test")); }
    };

    // The outer half of a desktop test: unless this process is already the
    // inner one, or a program is missing (a skip), starts a display and runs
    // the inner case `testName` on it.
    static Result runCase(const QString& testName, const char* insideVariable);
    // Runs this test program's case `testName` on the display with the xcb
    // platform, `insideVariable` set to 1 and `extra` added.
    Result runInside(const QString& testName, const QString& insideVariable,
                     const QProcessEnvironment& extra = {}) const;

private:
    bool startOnce();
    void stop();

    QSize m_screen;
    WindowManager m_manager;
    QTemporaryDir m_configuration;
    QProcess m_xvfb;
    QProcess m_openbox;
    QProcess m_compositor;
    QProcess m_taskbar;
    QString m_name;
    QString m_failure;
};

} // namespace vt::test
