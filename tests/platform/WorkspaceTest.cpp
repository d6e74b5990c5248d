/*
 * Checks how applications are recognised as running, from the validation of an identifier to the
 * lookup in the process table or on the session bus. Some cases use a made-up proc directory, a
 * fake process table or a clock moved by hand, others the real system. The fake table counts
 * listings and reads, which pins down the cost of repeated lookups as well as their results. Those
 * counts build up over a whole test, so its steps depend on their order.
 */
#include "platform/Workspace.h"
#include "support/FakeExecutable.h"
#include "support/FakeProcessTable.h"
#include "support/FixedWorkspace.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vt;

TEST(WorkspaceTest, BundleIdentifiersAreValidatedBeforeAnyLookup)
{
    // Parts are separated by single dots and none may be missing, hyphens are allowed, and one
    // part alone is enough. Slashes, spaces, wildcards and letters outside ASCII are refused.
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
    // The longest identifier accepted has 255 characters.
    EXPECT_FALSE(Workspace::isValidBundleIdentifier(QString(256, u'a')));
    EXPECT_TRUE(Workspace::isValidBundleIdentifier(QString(255, u'a')));

    test::FixedWorkspace fixed({QStringLiteral("com.apple.Music")});
    EXPECT_TRUE(fixed.isRunning(QStringLiteral("com.apple.Music")));
    EXPECT_FALSE(fixed.isRunning(QStringLiteral("com..apple")));
    // The malformed identifier never reached the lookup, which is why only the valid one was
    // recorded.
    EXPECT_EQ(fixed.lookups(), QStringList{QStringLiteral("com.apple.Music")});

    LinuxWorkspace platform;
    EXPECT_FALSE(platform.isRunning(QStringLiteral("../proc")));
    EXPECT_FALSE(platform.isRunning(QStringLiteral("")));
}

TEST(WorkspaceTest, ProcessesComeFromProcForTheCurrentUser)
{
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    const QDir root(proc.path());
    // Builds one process directory: a comm file and, if a program is given, an exe link to it. An
    // ASSERT in here leaves only the lambda, not the test.
    auto addProcess = [&](const char* pid, const char* comm, const QString& exe) {
        root.mkpath(QString::fromLatin1(pid));
        QFile file(root.filePath(QString::fromLatin1(pid) + QStringLiteral("/comm")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(comm);
        if (!exe.isEmpty()) {
            ASSERT_TRUE(QFile::link(exe, root.filePath(QString::fromLatin1(pid) + QStringLiteral("/exe"))));
        }
    };
    const QString binary = root.filePath(QStringLiteral("Spotifast"));
    // The program only has to exist, so that the exe link resolves to a canonical path.
    QFile(binary).open(QIODevice::WriteOnly);
    // The comm text ends in a newline, as in the real proc, and the name expected below has none.
    addProcess("4242", "Spotifast\n", binary);
    addProcess("17", "bash\n", QString());
    // An entry that is not a number is no process and must be passed over.
    root.mkpath(QStringLiteral("self"));
    root.mkpath(QStringLiteral("99")); // ended before its name was read: no comm

    LinuxWorkspace workspace(proc.path());
    auto processes = workspace.runningProcesses();
    // The order of the listing is not part of what is tested, so sorting by pid makes the
    // comparison stable.
    std::sort(processes.begin(), processes.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    // Process 17 has no exe link and is still listed, with an empty path. The other path is made
    // canonical because the temporary directory may itself be reached through a link.
    const std::vector<Workspace::RunningProcess> expected{
        {17, QStringLiteral("bash"), QStringLiteral("")},
        {4242, QStringLiteral("Spotifast"), QFileInfo(binary).canonicalFilePath()},
    };
    EXPECT_EQ(processes, expected);
}

TEST(WorkspaceTest, RealProcListsThisTest)
{
    LinuxWorkspace workspace;
    const auto processes = workspace.runningProcesses();
    const auto self =
        std::find_if(processes.begin(), processes.end(), [](const auto& p) { return p.pid == qint64(getpid()); });
    ASSERT_NE(self, processes.end());
    // The exe link in proc names the resolved file, so the test's own path is resolved before
    // comparing.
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
    // Neither player is there beforehand, so the later true can only come from the name registered
    // below.
    EXPECT_FALSE(workspace.isRunning(QStringLiteral("com.spotify.client")));
    EXPECT_FALSE(workspace.isRunning(QStringLiteral("com.apple.Music")));

    // The bus name carries an instance suffix and says spotify rather than the bundle identifier,
    // and still has to match com.spotify.client.
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.spotify.instance4242")));
    EXPECT_TRUE(workspace.isRunning(QStringLiteral("com.spotify.client")));
    EXPECT_FALSE(workspace.isRunning(QStringLiteral("com.apple.Music")));
    bus.unregisterService(QStringLiteral("org.mpris.MediaPlayer2.spotify.instance4242"));
    EXPECT_FALSE(workspace.isRunning(QStringLiteral("com.spotify.client")));

    // Any other application is found under its own identifier.
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.com.example.Player")));
    EXPECT_TRUE(workspace.isRunning(QStringLiteral("com.example.Player")));
    bus.unregisterService(QStringLiteral("org.mpris.MediaPlayer2.com.example.Player"));
}

TEST(WorkspaceTest, LookupsByNameListProcessesOnlyAtTheDiscoveryIntervalAndResolveOnlyMatches)
{
    using Process = Workspace::RunningProcess;
    test::FakeProcessTable table;
    // Two hundred processes that never match serve as the measure of needless reads.
    for (qint64 pid = 100; pid < 300; ++pid) {
        table.add(pid, QStringLiteral("sleep"), QStringLiteral("/usr/bin/sleep"));
    }
    table.add(40, QStringLiteral("Spotifast"), QStringLiteral("/opt/Spotifast/Spotifast"));
    table.add(41, QStringLiteral("spotifast"), QStringLiteral("/home/other/spotifast"), false); // another user's
    test::ManualClock clock;
    LinuxWorkspace workspace(table, clock);
    // Adds up name and executable reads of the idle processes, so 200 means one read for each of
    // them.
    auto idleReads = [&] {
        int reads = 0;
        for (qint64 pid = 100; pid < 300; ++pid) {
            reads += table.nameReads(pid) + table.executableReads(pid);
        }
        return reads;
    };

    // Case does not matter for the match, but process 41 is left out because it belongs to another
    // user.
    EXPECT_EQ(workspace.processesNamed(QStringLiteral("spotifast")),
              (std::vector<Process>{{40, QStringLiteral("Spotifast"), QStringLiteral("/opt/Spotifast/Spotifast")}}));
    EXPECT_EQ(table.listings(), 1);
    EXPECT_EQ(idleReads(), 200) << "each name once, no executable";

    // Passes within the interval, and later ones while nothing has started,
    // look again only at what matched.
    for (int pass = 0; pass < 12; ++pass) {
        // Twelve half intervals make six whole ones, yet no second listing follows, because
        // nothing has started.
        clock.advance(LinuxWorkspace::discoveryInterval / 2);
        EXPECT_EQ(workspace.processesNamed(QStringLiteral("spotifast")).size(), 1u);
    }
    EXPECT_EQ(table.listings(), 1);
    EXPECT_EQ(idleReads(), 200);
    // One read from the first lookup and one from each of the twelve passes: a match is resolved
    // afresh every time.
    EXPECT_EQ(table.executableReads(40), 13);

    // A new process is found at the next discovery. A listing reads the
    // names of the processes it did not know and, once more, of those the
    // one before it found; no others.
    table.add(500, QStringLiteral("spotifast-agent"), QStringLiteral("/opt/Spotifast/agent"));
    // The clock has not moved since the last pass, so the new process is not seen yet.
    EXPECT_EQ(workspace.processesNamed(QStringLiteral("spotifast")).size(), 1u);
    clock.advance(LinuxWorkspace::discoveryInterval);
    EXPECT_EQ(workspace.processesNamed(QStringLiteral("spotifast")).size(), 2u);
    EXPECT_EQ(table.listings(), 2);
    // The first listing found the idle processes, so the second reads their names once more: 200
    // and 200.
    EXPECT_EQ(idleReads(), 400);
    table.add(501, QStringLiteral("bash"), QStringLiteral("/usr/bin/bash"));
    clock.advance(LinuxWorkspace::discoveryInterval);
    EXPECT_EQ(workspace.processesNamed(QStringLiteral("spotifast")).size(), 2u);
    EXPECT_EQ(table.listings(), 3);
    // The idle names have had their second look, so the third listing leaves them alone.
    EXPECT_EQ(idleReads(), 400);

    // One that ends is gone at once, whatever the interval.
    table.remove(40);
    EXPECT_EQ(workspace.processesNamed(QStringLiteral("spotifast")),
              (std::vector<Process>{{500, QStringLiteral("spotifast-agent"), QStringLiteral("/opt/Spotifast/agent")}}));

    // A new process takes its own name once it starts its program, under
    // the same id: the second look at it finds that.
    table.add(502, QStringLiteral("bash"), QStringLiteral("/usr/bin/bash"));
    clock.advance(LinuxWorkspace::discoveryInterval);
    EXPECT_EQ(workspace.processesNamed(QStringLiteral("spotifast")).size(), 1u);
    table.rename(502, QStringLiteral("Spotifast"));
    // A renaming alone starts no listing. This unrelated new process causes the one in which 502
    // gets its second look.
    table.add(503, QStringLiteral("bash"), QStringLiteral("/usr/bin/bash"));
    clock.advance(LinuxWorkspace::discoveryInterval);
    EXPECT_EQ(workspace.processesNamed(QStringLiteral("spotifast")).size(), 2u);

    // An old process that replaced its program is found once every name is
    // read again.
    table.rename(150, QStringLiteral("Spotifast"));
    clock.advance(LinuxWorkspace::renamingInterval);
    EXPECT_EQ(workspace.processesNamed(QStringLiteral("spotifast")).size(), 3u);
    // Process 151 was read in the first two listings and now again, since the renaming interval
    // makes every name due.
    EXPECT_EQ(table.nameReads(151), 3);

    // "Is it running" asks for names alone.
    table.add(60, QStringLiteral("spotify"), QStringLiteral("/usr/share/spotify/spotify"));
    clock.advance(LinuxWorkspace::discoveryInterval);
    EXPECT_TRUE(workspace.isRunning(QStringLiteral("com.spotify.client")));
    // The clock stays put here, so the false answer shows that a process found earlier is checked
    // again on each question.
    table.remove(60);
    EXPECT_FALSE(workspace.isRunning(QStringLiteral("com.spotify.client")));
    EXPECT_EQ(table.executableReads(60), 0);
    // Another user's process is never resolved, even though its name matches.
    EXPECT_EQ(table.executableReads(41), 0);
    EXPECT_EQ(table.executableReads(151), 0);
}

TEST(WorkspaceTest, ARealProcessIsFoundAtTheNextDiscoveryAndLostWhenItEnds)
{
    test::FakeExecutable fakes;
    // A shell builtin waits, so the script's own process is the only one.
    const QString script = fakes.write(QStringLiteral("SpotifastProbe"), "read line");
    test::ManualClock clock;
    LinuxWorkspace workspace(QStringLiteral("/proc"), clock);
    const QString probe = QStringLiteral("SpotifastProbe");
    // This first lookup makes a listing and starts the interval, which is why the child started
    // next stays unseen until the clock is advanced.
    EXPECT_TRUE(workspace.processesNamed(probe).empty());

    QProcess child;
    child.start(script, {});
    ASSERT_TRUE(child.waitForStarted(5000));
    EXPECT_TRUE(workspace.processesNamed(probe).empty()) << "not listed before the interval has passed";
    clock.advance(LinuxWorkspace::discoveryInterval);
    const auto found = workspace.processesNamed(probe);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().pid, child.processId());
    // A script runs inside its interpreter, so the executable is the shell while the name is the
    // script's.
    EXPECT_EQ(found.front().executablePath, QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath());

    child.kill();
    // Waiting also reaps the child. A killed process that nobody has waited for would keep its
    // entry in proc.
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_TRUE(workspace.processesNamed(probe).empty());
}
