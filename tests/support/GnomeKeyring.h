#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace vt::test {

// A gnome-keyring-daemon of our own on the test's session bus (tests run
// under dbus-run-session), with its files in a temporary HOME and XDG
// folders and its login collection created and unlocked with a test
// password. start() says why it failed, so a test can fail rather than skip.
// Tests running in parallel on one bus take turns: only one daemon can own
// the Secret Service name, so each holds a lock for that bus while it runs.
class GnomeKeyring {
public:
    GnomeKeyring();
    ~GnomeKeyring();

    GnomeKeyring(const GnomeKeyring&) = delete;
    GnomeKeyring& operator=(const GnomeKeyring&) = delete;

    // Starts the daemon and waits until its default collection answers.
    // Returns false, with error() telling why, when it cannot.
    bool start(int timeoutMs = 15000);
    void stop();

    bool isRunning() const;
    QString error() const { return m_error; }
    // Where the daemon keeps its keyring files.
    QString keyringDir() const;
    // The temporary HOME, for child processes that need the same one.
    QString home() const;

    static constexpr const char* password = "versetide-test-password";

private:
    QTemporaryDir m_root;
    std::unique_ptr<QLockFile> m_busLock;
    QProcess m_daemon;
    QString m_error;
};

// Runs secret-tool, the Secret Service's own command line client, on the
// test's bus; its standard output.
QByteArray secretTool(const QStringList& arguments);

} // namespace vt::test
