#include "platform/Workspace.h"
#include "support/FixedWorkspace.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vt;

TEST(WorkspaceTest, BundleIdentifiersAreValidatedBeforeAnyLookup)
{
    const std::pair<const char*, bool> cases[] = {
        {"com.apple.Music", true},
        {"com.spotify.client", true},
        {"spotifast.local-ipc", true},
        {"Kaset", true},
        {"", false},
        {".com.apple", false},
        {"com..apple", false},
        {"com.apple.", false},
        {"com/apple", false},
        {"../../etc/passwd", false},
        {"com.apple Music", false},
        {"org.mpris.MediaPlayer2.*", false},
        {"com.exämple", false},
    };
    for (const auto& [identifier, valid] : cases) {
        EXPECT_EQ(Workspace::isValidBundleIdentifier(QString::fromUtf8(identifier)), valid) << identifier;
    }
    EXPECT_FALSE(Workspace::isValidBundleIdentifier(QString(256, u'a')));
    EXPECT_TRUE(Workspace::isValidBundleIdentifier(QString(255, u'a')));

    test::FixedWorkspace fixed({"com.apple.Music"});
    EXPECT_TRUE(fixed.isRunning("com.apple.Music"));
    EXPECT_FALSE(fixed.isRunning("com..apple"));
    EXPECT_EQ(fixed.lookups(), QStringList{"com.apple.Music"});

    LinuxWorkspace platform;
    EXPECT_FALSE(platform.isRunning("../proc"));
    EXPECT_FALSE(platform.isRunning(""));
}

TEST(WorkspaceTest, ProcessesComeFromProcForTheCurrentUser)
{
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    const QDir root(proc.path());
    auto addProcess = [&](const char* pid, const char* comm, const QString& exe) {
        root.mkpath(pid);
        QFile file(root.filePath(QString(pid) + "/comm"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(comm);
        if (!exe.isEmpty()) {
            ASSERT_TRUE(QFile::link(exe, root.filePath(QString(pid) + "/exe")));
        }
    };
    const QString binary = root.filePath("Spotifast");
    QFile(binary).open(QIODevice::WriteOnly);
    addProcess("4242", "Spotifast\n", binary);
    addProcess("17", "bash\n", QString());
    root.mkpath("self");
    root.mkpath("99"); // ended before its name was read: no comm

    LinuxWorkspace workspace(proc.path());
    auto processes = workspace.runningProcesses();
    std::sort(processes.begin(), processes.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    const std::vector<Workspace::RunningProcess> expected{
        {17, "bash", ""},
        {4242, "Spotifast", QFileInfo(binary).canonicalFilePath()},
    };
    EXPECT_EQ(processes, expected);
}

TEST(WorkspaceTest, RealProcListsThisTest)
{
    LinuxWorkspace workspace;
    const auto processes = workspace.runningProcesses();
    const auto self = std::find_if(processes.begin(), processes.end(),
                                   [](const auto& p) { return p.pid == qint64(getpid()); });
    ASSERT_NE(self, processes.end());
    EXPECT_EQ(self->executablePath, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_FALSE(self->name.isEmpty());
}

TEST(WorkspaceTest, AnMprisPlayerOnTheSessionBusCountsAsRunning)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        GTEST_SKIP() << "no session bus";
    }
    LinuxWorkspace workspace;
    EXPECT_FALSE(workspace.isRunning("com.spotify.client"));
    EXPECT_FALSE(workspace.isRunning("com.apple.Music"));

    ASSERT_TRUE(bus.registerService("org.mpris.MediaPlayer2.spotify.instance4242"));
    EXPECT_TRUE(workspace.isRunning("com.spotify.client"));
    EXPECT_FALSE(workspace.isRunning("com.apple.Music"));
    bus.unregisterService("org.mpris.MediaPlayer2.spotify.instance4242");
    EXPECT_FALSE(workspace.isRunning("com.spotify.client"));

    // Any other application is found under its own identifier.
    ASSERT_TRUE(bus.registerService("org.mpris.MediaPlayer2.com.example.Player"));
    EXPECT_TRUE(workspace.isRunning("com.example.Player"));
    bus.unregisterService("org.mpris.MediaPlayer2.com.example.Player");
}
