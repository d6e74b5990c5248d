/*
 * Runs a private keyring daemon for a test and takes it down again. start() checks the temporary
 * folder, the session bus and the executable, takes a lock file tied to that bus, launches the
 * daemon with its own folders, feeds it the password and pumps events until the default collection
 * answers. stop() ends the daemon and gives up the lock last; the destructor calls it.
 * secretTool() is separate and uses whichever service owns the name on the bus.
 */
#include "GnomeKeyring.h"

#include "EventLoop.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace vt::test {

namespace {

const QString secretsName = QStringLiteral("org.freedesktop.secrets");

// The path of the default collection, or "/" while there is none.
QString defaultCollection()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(secretsName, QStringLiteral("/org/freedesktop/secrets"),
                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    call << QStringLiteral("default");
    // Waits at most two seconds. A failed call gives an empty path, which start() treats like "/":
    // not ready yet.
    const QDBusReply<QDBusObjectPath> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    return reply.isValid() ? reply.value().path() : QString();
}

} // namespace

GnomeKeyring::GnomeKeyring() = default;

GnomeKeyring::~GnomeKeyring()
{
    stop();
}

QString GnomeKeyring::home() const
{
    return m_root.filePath(QStringLiteral("home"));
}

QString GnomeKeyring::keyringDir() const
{
    // Follows from XDG_DATA_HOME, which start() sets to the data folder under the same root.
    return m_root.filePath(QStringLiteral("data/keyrings"));
}

bool GnomeKeyring::start(int timeoutMs)
{
    if (!m_root.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    if (!QDBusConnection::sessionBus().isConnected()) {
        m_error = QStringLiteral("no session bus: run the test under dbus-run-session");
        return false;
    }
    const QString executable = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (executable.isEmpty()) {
        m_error = QStringLiteral("gnome-keyring-daemon is not installed");
        return false;
    }
    // The first 16 hex digits of the address's hash name the lock file, so tests on one bus meet
    // at one file and tests on other buses do not wait for each other.
    const QByteArray bus =
        QCryptographicHash::hash(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QCryptographicHash::Sha1).toHex();
    m_busLock = std::make_unique<QLockFile>(
        QDir::temp().filePath(QStringLiteral("versetide-keyring-%1.lock").arg(QString::fromLatin1(bus.left(16)))));
    // Zero means that age alone never makes the lock stale; with Qt's default of 30 seconds a
    // waiting test could take it from one still running.
    m_busLock->setStaleLockTime(0);
    if (!m_busLock->tryLock(180000)) {
        m_error = QStringLiteral("another keyring test held the session bus for too long");
        m_busLock.reset();
        return false;
    }
    const QString runtime = m_root.filePath(QStringLiteral("run"));
    QDir().mkpath(home());
    QDir().mkpath(m_root.filePath(QStringLiteral("data")));
    QDir().mkpath(m_root.filePath(QStringLiteral("config")));
    QDir().mkpath(m_root.filePath(QStringLiteral("cache")));
    QDir().mkpath(runtime);
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Starts from the test's own environment, so that the daemon finds the same session bus, and
    // then moves HOME and the XDG folders into the temporary root.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_root.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setProgram(executable);
    // --unlock reads the password from stdin and creates the login
    // collection with it when there is none.
    m_daemon.setArguments({QStringLiteral("--foreground"), QStringLiteral("--replace"), QStringLiteral("--unlock"),
                           QStringLiteral("--components=secrets")});
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.setStandardOutputFile(QProcess::nullDevice());
    m_daemon.start();
    if (!m_daemon.waitForStarted(5000)) {
        m_error = QStringLiteral("gnome-keyring-daemon did not start: ") + m_daemon.errorString();
        return false;
    }
    // No newline is sent; closing the channel marks the end of the password.
    m_daemon.write(password);
    m_daemon.closeWriteChannel();

    const bool ready = pumpUntil(
        [this] {
            // With --foreground the daemon stays our child, so its state tells whether it lives.
            // An early exit ends the wait at once instead of using up the timeout.
            if (m_daemon.state() != QProcess::Running) {
                return true;
            }
            const auto bus = QDBusConnection::sessionBus().interface();
            // Asked first, so that no call goes to a name without an owner, which D-Bus might try
            // to start by activation.
            if (!bus->isServiceRegistered(secretsName)) {
                return false;
            }
            const QString collection = defaultCollection();
            return !collection.isEmpty() && collection != QLatin1String("/");
        },
        timeoutMs);
    // Must come before the check of ready, since the wait also returns true when the daemon has
    // exited.
    if (m_daemon.state() != QProcess::Running) {
        m_error = QStringLiteral("gnome-keyring-daemon exited with status %1").arg(m_daemon.exitCode());
        return false;
    }
    if (!ready) {
        m_error = QStringLiteral("gnome-keyring-daemon gave no unlocked login collection in time");
        stop();
        return false;
    }
    return true;
}

void GnomeKeyring::stop()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
        // The next test may start its daemon once this one has left the bus.
        const auto bus = QDBusConnection::sessionBus().interface();
        pumpUntil([bus] { return !bus->isServiceRegistered(secretsName); }, 5000);
    }
    // Comes last, so that a waiting test gets the lock only after the shutdown above. With no lock
    // held this does nothing.
    m_busLock.reset();
}

bool GnomeKeyring::isRunning() const
{
    return m_daemon.state() == QProcess::Running;
}

QByteArray secretTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStandardPaths::findExecutable(QStringLiteral("secret-tool")), arguments);
    // A command that reads stdin gets its end at once instead of waiting for input.
    tool.closeWriteChannel();
    // Ten seconds at most. The exit status is not passed on, so the caller has only the output to
    // judge by.
    tool.waitForFinished(10000);
    return tool.readAllStandardOutput();
}

} // namespace vt::test
