/*
 * Runs small shell scripts as real child processes and checks when their output is handed back. A
 * result needs a program that starts, exits with status zero and stays within its time and output
 * limits; otherwise the optional is empty. FakeExecutable writes the scripts, and some record
 * their arguments or a process id in files beside them. The tests read those files afterwards to
 * see what the child received and whether it was really killed.
 */
#include "platform/ChildProcess.h"

#include "support/EventLoop.h"
#include "support/FakeExecutable.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <signal.h>

using namespace vt;
using vt::test::FakeExecutable;

namespace {

// The timeout is in seconds and the cap in bytes, one mebibyte unless a test gives its own.
ChildProcess::Limits limits(double timeout, qint64 cap = 1024 * 1024)
{
    return {timeout, cap};
}

// A zombie counts as gone, since it has ended and only waits for its parent to collect it.
bool isGone(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray stat = status.readAll();
    // The state letter follows the command name, which stands in brackets and may itself contain
    // spaces or brackets. Searching for the last bracket handles that: in "42 (a) b) Z 1" it is
    // the one after b, and two characters on comes Z.
    return stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

TEST(ChildProcessTest, passesTheArgumentVectorUntouchedAndGivesTheOutput)
{
    FakeExecutable fakes;
    const QString program = fakes.writeRecording(QStringLiteral("tool"), "line one\nline two\n");
    // A shell in between would split, expand or drop these arguments; the empty one must arrive as
    // an argument too.
    const QStringList arguments{QStringLiteral("now-playing"),
                                QStringLiteral("--raw"),
                                QStringLiteral("a b; rm -rf /"),
                                QStringLiteral("$(echo x)"),
                                QString(),
                                QStringLiteral("\"quoted\"")};
    const auto output = ChildProcess::system().run(program, arguments, limits(3));
    ASSERT_TRUE(output);
    EXPECT_EQ(*output, QByteArray("line one\nline two\n"));
    EXPECT_EQ(fakes.recordedArguments(QStringLiteral("tool")), arguments);
}

TEST(ChildProcessTest, onlyExitStatusZeroCounts)
{
    FakeExecutable fakes;
    // The script prints before exiting with 1, so output alone does not make a result.
    EXPECT_FALSE(ChildProcess::system().run(fakes.writeRecording(QStringLiteral("one"), "output", 1), {}, limits(3)));
    EXPECT_FALSE(ChildProcess::system().run(fakes.write(QStringLiteral("signalled"), "kill -TERM $$"), {}, limits(3)));
    // Success without output is an empty array, which callers can tell apart from the empty
    // optional of a failure.
    const auto empty = ChildProcess::system().run(fakes.writeRecording(QStringLiteral("quiet"), ""), {}, limits(3));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

TEST(ChildProcessTest, aProgramThatCannotStartGivesNothing)
{
    FakeExecutable fakes;
    EXPECT_FALSE(ChildProcess::system().run(fakes.path(QStringLiteral("missing")), {}, limits(3)));
    // The content is a valid script, but a file created this way has no execute permission, so it
    // cannot be started.
    QFile plain(fakes.path(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\necho hi\n");
    plain.close();
    EXPECT_FALSE(ChildProcess::system().run(plain.fileName(), {}, limits(3)));
    EXPECT_FALSE(ChildProcess::system().run(QString(), {}, limits(3)));
}

TEST(ChildProcessTest, standardErrorIsDiscardedAndStandardInputIsEmpty)
{
    FakeExecutable fakes;
    // With an empty standard input, read meets the end at once and the echo after it runs. An
    // input left open could block the script until the timeout.
    const QString program = fakes.write(QStringLiteral("noisy"), "echo noise >&2\nread line || echo no-input");
    const auto output = ChildProcess::system().run(program, {}, limits(3));
    ASSERT_TRUE(output);
    EXPECT_EQ(*output, QByteArray("no-input\n"));
}

// Each case must end by its deadline with no result, and leave nothing of
// its process group behind.
TEST(ChildProcessTest, hangsAndFloodsAreKilledWithTheirWholeGroup)
{
    struct Case {
        const char* name;
        QByteArray body;
        double timeout;
        qint64 cap;
    };
    // "$0.pid" is a file beside the script. After exec the process id stays the same, so $$ also
    // names the sleep or yes that replaces the shell. In "grandchild" the script itself ends at
    // once, but its background sleep still holds the output open, and $! records that sleep, so
    // killing only the direct child would not be enough.
    const QList<Case> cases{
        {"hang", "echo $$ > \"$0.pid\"\nexec sleep 30", 0.5, 1024},
        {"silent-hang", "echo $$ > \"$0.pid\"\nwhile :; do sleep 1; done", 0.5, 1024},
        {"grandchild", "sleep 30 &\necho $! > \"$0.pid\"\necho done", 0.5, 1024},
        {"flood", "echo $$ > \"$0.pid\"\nexec yes", 3, 4096},
        {"one-past-cap", "echo $$ > \"$0.pid\"\nhead -c 4097 /dev/zero\nsleep 30", 3, 4096},
    };
    FakeExecutable fakes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = fakes.write(QString::fromLatin1(c.name), c.body);
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(ChildProcess::system().run(program, {}, limits(c.timeout, c.cap)));
        // The extra 1500 ms leaves room for a slow machine: a 0.5 s timeout must end within 2 s,
        // far below the 30 s sleeps.
        EXPECT_LT(timer.elapsed(), qint64(c.timeout * 1000) + 1500);
        QFile pidFile(program + QStringLiteral(".pid"));
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(pidFile.readAll().trimmed().toLongLong());
        // An empty or unreadable number parses as 0, which would make the check below look at no
        // real process.
        ASSERT_GT(pid, 0);
        // Killed: gone, or a zombie awaiting its reaper, once the signal lands.
        EXPECT_TRUE(vt::test::pumpUntil([pid] { return isGone(pid); }, 2000));
    }
}

// The cap is inclusive: 4096 bytes pass under a cap of 4096, while the "one-past-cap" case above
// loses everything at 4097.
TEST(ChildProcessTest, outputExactlyAtTheCapIsKept)
{
    FakeExecutable fakes;
    const QString program = fakes.write(QStringLiteral("full"), "head -c 4096 /dev/zero");
    const auto output = ChildProcess::system().run(program, {}, limits(3, 4096));
    ASSERT_TRUE(output);
    EXPECT_EQ(output->size(), 4096);
}
