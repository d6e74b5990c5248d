#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace vt::test {

// A private headless sway (a Wayland compositor) with XWayland, for tests of
// windows in a Wayland session. sway refuses to run as root: under root it
// runs as the unprivileged user "nobody", in a runtime folder of that user,
// and lets root's X clients in. Clients get the session's environment from
// clientEnvironment(); the tree, commands and screenshots go through swaymsg
// and grim.
class SwaySession {
public:
    // `config` lines follow the session's own (XWayland on, one output of
    // `output`'s size).
    explicit SwaySession(QSize output = QSize(1024, 768), QStringList config = {});
    ~SwaySession();

    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // The first program it needs, or of `also`, that is not installed;
    // empty when all are.
    static QString missingProgram(const QStringList& also = {});

    bool start();
    // Why start() failed.
    const QString& failure() const { return m_failure; }

    // What a client started in the session sees: the Wayland socket, the X
    // display, the runtime folder and a Wayland session type, with no
    // platform chosen for Qt.
    QProcessEnvironment clientEnvironment() const;
    const QString& xDisplay() const { return m_xDisplay; }

    // The compositor's tree (swaymsg -t get_tree); empty when it did not answer.
    QJsonObject tree() const;
    // The view (a leaf of the tree) of the process `pid`; none when it has none.
    std::optional<QJsonObject> viewOf(qint64 pid) const;
    // Runs a sway command; true when it succeeded.
    bool command(const QString& command) const;
    // Writes the output's picture to `path` (grim); true when it did.
    bool screenshot(const QString& path) const;

    // The same, for a client of the session, through the environment it was
    // started with (clientEnvironment()).
    static QJsonObject clientTree();
    static bool clientScreenshot(const QString& path);
    // The view of the X11 window `window` in `tree`; none when sway does not
    // manage it.
    static std::optional<QJsonObject> viewOfWindow(const QJsonObject& tree, qulonglong window);

private:
    static bool grim(const QString& waylandDisplay, const QString& path);
    QString swaymsg(const QStringList& arguments) const;
    bool startOnce();

    QSize m_output;
    QStringList m_config;
    QTemporaryDir m_runtime;
    QProcess m_sway;
    QString m_socket;
    QString m_waylandDisplay;
    QString m_xDisplay;
    QString m_failure;
    bool m_asNobody = false;
};

} // namespace vt::test
