/*
 * Starts sway in a temporary runtime folder and steers it from outside through swaymsg and grim.
 * start() makes up to two runs of startOnce(), which writes the configuration, launches sway,
 * waits for its sockets, then has sway run a command that brings up XWayland and writes its
 * display name to a file. The names found on the way stay in members that the queries and
 * clientEnvironment() read, so start() has to succeed before those are used. The static client
 * functions work from the calling process's environment or from a tree handed to them.
 */
#include "SwaySession.h"

#include "EventLoop.h"
#include "XDisplay.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <functional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt::test {

namespace {

// The first node of the tree, depth first over tiled and floating children,
// that `match` accepts.
std::optional<QJsonObject> findNode(const QJsonObject& node, const std::function<bool(const QJsonObject&)>& match)
{
    // The node itself is tried before its children, so a matching parent wins over a match inside
    // it. A node without one of the child arrays reads as having an empty one, which ends the
    // recursion.
    if (match(node)) {
        return node;
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray()) {
            if (auto found = findNode(child.toObject(), match)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

} // namespace

SwaySession::SwaySession(QSize output, QStringList config) : m_output(output), m_config(std::move(config))
{
}

SwaySession::~SwaySession()
{
    // This runs before the members are destroyed, so the runtime folder still exists while sway
    // shuts down.
    if (m_sway.state() != QProcess::NotRunning) {
        m_sway.terminate();
        if (!m_sway.waitForFinished(5000)) {
            m_sway.kill();
            m_sway.waitForFinished(3000);
        }
    }
}

QString SwaySession::missingProgram(const QStringList& also)
{
    QStringList programs = QStringList{QStringLiteral("sway"), QStringLiteral("swaymsg"), QStringLiteral("Xwayland"),
                                       QStringLiteral("grim")}
        + also;
    // Needed only for the root path of startOnce(): setpriv changes the user and xhost lets root's
    // clients in.
    if (geteuid() == 0) {
        programs << QStringLiteral("setpriv") << QStringLiteral("xhost");
    }
    return XDisplay::missingProgram(programs);
}

bool SwaySession::start()
{
    // A compositor that ends at once (a clash over an X display number, a
    // slow start on a loaded machine) gets one more try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (startOnce()) {
            return true;
        }
        // An attempt can fail with sway still running, for instance when XWayland stays away.
        // QProcess does not start a second time while its process runs, so it is ended first.
        if (m_sway.state() != QProcess::NotRunning) {
            m_sway.kill();
            m_sway.waitForFinished(3000);
        }
    }
    return false;
}

bool SwaySession::startOnce()
{
    if (!m_runtime.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return false;
    }
    const QString runtime = m_runtime.path();
    // A display name left by an earlier attempt would satisfy the wait at the end before the new
    // XWayland is up.
    QFile::remove(runtime + QStringLiteral("/display"));
    const QString configPath = runtime + QStringLiteral("/config");
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_failure = QStringLiteral("cannot write the configuration");
        return false;
    }
    QStringList lines{
        QStringLiteral("xwayland enable"),
        QStringLiteral("output HEADLESS-1 resolution %1x%2").arg(m_output.width()).arg(m_output.height())};
    lines += m_config;
    config.write(lines.join(u'\n').toUtf8() + '\n');
    // Closing flushes the text to disk before sway reads it.
    config.close();

    QString program = QStringLiteral("sway");
    QStringList arguments{QStringLiteral("-c"), configPath};
    m_asNobody = geteuid() == 0;
    if (m_asNobody) {
        // sway drops to no user of its own: it ends under root.
        const passwd* nobody = getpwnam("nobody");
        if (!nobody) {
            m_failure = QStringLiteral("no user \"nobody\" to run sway as");
            return false;
        }
        // The temporary folder belongs to root and is closed to others. "nobody" has to own it to
        // enter it, read the configuration and create its sockets there.
        const QByteArray path = QFile::encodeName(runtime);
        if (chown(path.constData(), nobody->pw_uid, nobody->pw_gid) != 0 || chmod(path.constData(), 0700) != 0
            || chown(QFile::encodeName(configPath).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
            m_failure = QStringLiteral("cannot hand the runtime folder to \"nobody\"");
            return false;
        }
        // Prepending builds the line from its end: the result is setpriv --reuid=… --regid=…
        // --clear-groups sway -c <config>.
        arguments.prepend(program);
        arguments.prepend(QStringLiteral("--clear-groups"));
        arguments.prepend(QStringLiteral("--regid=%1").arg(nobody->pw_gid));
        arguments.prepend(QStringLiteral("--reuid=%1").arg(nobody->pw_uid));
        program = QStringLiteral("setpriv");
    }

    // Built from nothing rather than copied, so a DISPLAY, WAYLAND_DISPLAY or SWAYSOCK of the
    // surrounding session does not reach sway.
    QProcessEnvironment environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const char* kept : {"PATH", "LANG", "LC_ALL"}) {
        if (system.contains(QString::fromLatin1(kept))) {
            environment.insert(QString::fromLatin1(kept), system.value(QString::fromLatin1(kept)));
        }
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("HOME"), runtime);
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    // No GPU here, nor in CI.
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    m_sway.setProcessEnvironment(environment);
    // Puts sway's error output into what readAll() returns, which the failure messages below
    // quote.
    m_sway.setProcessChannelMode(QProcess::MergedChannels);
    m_sway.start(program, arguments);
    if (!m_sway.waitForStarted(5000)) {
        m_failure = QStringLiteral("sway did not start");
        return false;
    }

    const QDir folder(runtime);
    // Sockets on disk do not yet mean that sway answers, so the wait ends only when a get_version
    // request brings a reply. The QDir::System filter is what makes the listing include sockets.
    const bool listening = pumpUntil(
        [&] {
            const QStringList sockets = folder.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
            const QStringList displays = folder.entryList({QStringLiteral("wayland-*")}, QDir::System);
            if (sockets.isEmpty() || displays.isEmpty() || m_sway.state() != QProcess::Running) {
                return false;
            }
            // Set before the request below, since swaymsg() addresses the socket held in this
            // member.
            m_socket = folder.filePath(sockets.first());
            for (const QString& name : displays) {
                if (!name.endsWith(QLatin1String(".lock"))) {
                    m_waylandDisplay = folder.filePath(name);
                }
            }
            return !m_waylandDisplay.isEmpty()
                && !swaymsg({QStringLiteral("-t"), QStringLiteral("get_version")}).isEmpty();
        },
        15000);
    if (!listening) {
        m_failure = QStringLiteral("sway did not answer: ") + QString::fromUtf8(m_sway.readAll());
        return false;
    }

    // XWayland starts with its first client: this one lets root's clients in
    // (only the compositor's user may connect otherwise) and writes the X
    // display's name once the server takes clients.
    const QString displayFile = runtime + QStringLiteral("/display");
    const QString allowRoot = m_asNobody ? QStringLiteral("xhost +si:localuser:root >/dev/null && ") : QString();
    // sway hands the text to a shell, so the && and the redirection work, and a failing xhost
    // leaves the display file unwritten. Success here means that sway accepted the command, not
    // that it has finished; hence the wait that follows.
    if (!command(QStringLiteral("exec ") + allowRoot + QStringLiteral("printenv DISPLAY > ") + displayFile)) {
        m_failure = QStringLiteral("sway ran no command");
        return false;
    }
    const bool xReady = pumpUntil(
        [&] {
            QFile file(displayFile);
            if (!file.open(QIODevice::ReadOnly)) {
                return false;
            }
            m_xDisplay = QString::fromUtf8(file.readAll()).trimmed();
            // The shell creates the file before printenv writes to it, so an empty file means not
            // ready yet.
            return !m_xDisplay.isEmpty();
        },
        20000);
    if (!xReady) {
        m_failure = QStringLiteral("XWayland did not start: ") + QString::fromUtf8(m_sway.readAll());
        return false;
    }
    return true;
}

QProcessEnvironment SwaySession::clientEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A platform set for the test process would otherwise carry over to the client and decide how
    // it connects.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // A full path: the client keeps its own runtime folder.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
    environment.insert(QStringLiteral("DISPLAY"), m_xDisplay);
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("SWAYSOCK"), m_socket);
    return environment;
}

QString SwaySession::swaymsg(const QStringList& arguments) const
{
    // The socket is named outright because this process's own environment does not point at the
    // session. A failed run gives an empty string, which the callers turn into an empty tree or a
    // false result.
    return runProgram(QStringLiteral("swaymsg"), QStringList{QStringLiteral("-s"), m_socket} + arguments);
}

QJsonObject SwaySession::tree() const
{
    return QJsonDocument::fromJson(swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")}).toUtf8()).object();
}

std::optional<QJsonObject> SwaySession::viewOf(qint64 pid) const
{
    return findNode(tree(), [pid](const QJsonObject& node) {
        // The "shell" key marks a view; containers, workspaces and outputs lack it. The first view
        // found is returned when the process has several.
        return node.contains(QLatin1String("shell")) && node.value(QLatin1String("pid")).toInteger() == pid;
    });
}

bool SwaySession::command(const QString& command) const
{
    // sway replies with an array holding one result per command. Only the first is looked at, so
    // pass a single command: in "a; b" a failure of b would go unnoticed. No reply at all counts
    // as failure.
    const QJsonArray replies = QJsonDocument::fromJson(swaymsg({command}).toUtf8()).array();
    return !replies.isEmpty() && replies.first().toObject().value(QLatin1String("success")).toBool();
}

bool SwaySession::screenshot(const QString& path) const
{
    return grim(m_waylandDisplay, path);
}

QJsonObject SwaySession::clientTree()
{
    // swaymsg finds the session through SWAYSOCK.
    return QJsonDocument::fromJson(
               runProgram(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")}).toUtf8())
        .object();
}

bool SwaySession::clientScreenshot(const QString& path)
{
    return grim(qEnvironmentVariable("WAYLAND_DISPLAY"), path);
}

std::optional<QJsonObject> SwaySession::viewOfWindow(const QJsonObject& tree, qulonglong window)
{
    return findNode(tree, [window](const QJsonObject& node) {
        return node.contains(QLatin1String("shell"))
            && qulonglong(node.value(QLatin1String("window")).toInteger()) == window;
    });
}

bool SwaySession::grim(const QString& waylandDisplay, const QString& path)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay);
    QProcess grim;
    grim.setProcessEnvironment(environment);
    grim.start(QStringLiteral("grim"), {path});
    // waitForFinished() is also false when grim could not be started. After a timeout the QProcess
    // destructor kills it.
    return grim.waitForFinished(10000) && grim.exitCode() == 0;
}

} // namespace vt::test
