// The build number the About page shows, as the build writes it: the
// script run with real git repositories made here.

#include "InstalledTree.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace vt::test;

namespace {

// Works in a temporary directory that holds both the repository and the generated header. A test
// shapes the repository with inRepository() and commit(), then write() runs the CMake script and
// reads the number back from the header. git is empty when the program is not installed, so a test
// that needs a repository must check it first.
struct BuildVersion {
    QTemporaryDir dir;
    QString git = QStandardPaths::findExecutable(QStringLiteral("git"));

    QString repository() const { return dir.path() + QStringLiteral("/repository"); }
    QString header() const { return dir.path() + QStringLiteral("/BuildVersion.h"); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment out = QProcessEnvironment::systemEnvironment();
        // With HOME moved and the system file switched off, the machine's own git settings, such
        // as commit signing, do not change the results.
        out.insert(QStringLiteral("HOME"), dir.path());
        out.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        return out;
    }

    QString inRepository(const QStringList& arguments) const
    {
        // The identity is passed with the call because no configuration supplies one, and git can
        // refuse to commit without it.
        const Ran ran =
            run(git,
                QStringList{QStringLiteral("-C"), repository(), QStringLiteral("-c"), QStringLiteral("user.name=Test"),
                            QStringLiteral("-c"), QStringLiteral("user.email=test@example.invalid")}
                    + arguments,
                environment());
        EXPECT_TRUE(ran.succeeded()) << ran.output.toStdString();
        return ran.output.trimmed();
    }

    void commit(const QByteArray& contents)
    {
        QFile file(repository() + QStringLiteral("/file"));
        // A failed ASSERT_ returns from the function it stands in, so it leaves commit() but not
        // the test that called it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        inRepository({QStringLiteral("add"), QStringLiteral("file")});
        inRepository({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("c")});
    }

    // The number written for `source`, or null when the script failed.
    QString write(const QString& source, const QString& given = {}, const QString& gitProgram = QStringLiteral("git"))
    {
        // The default stands for the program found on the path; an empty string is passed on as it
        // is and means a build without git.
        const QString program = gitProgram == QLatin1String("git") ? git : gitProgram;
        // CMake wants the -D definitions before -P, or the script would run without them.
        const Ran ran = run(QStringLiteral(VT_CMAKE_COMMAND),
                            {QStringLiteral("-DSOURCE_DIR=") + source, QStringLiteral("-DGIT=") + program,
                             QStringLiteral("-DBUILD_NUMBER=") + given, QStringLiteral("-DOUTPUT=") + header(),
                             QStringLiteral("-P"), QStringLiteral(VT_SOURCE_DIR "/cmake/WriteBuildVersion.cmake")},
                            environment());
        EXPECT_TRUE(ran.succeeded()) << ran.output.toStdString();
        QFile file(header());
        // A null string equals an empty one when Qt compares them, so the check above is what
        // tells a failed run from a build without a number.
        if (!ran.succeeded() || !file.open(QIODevice::ReadOnly)) {
            return {};
        }
        // The greedy group runs to the last quote on the line, so a number with quotes in it is
        // captured whole, still in its escaped form.
        const auto match = QRegularExpression(QStringLiteral("#define VT_BUILD_NUMBER \"(.*)\"\n"))
                               .match(QString::fromUtf8(file.readAll()));
        return match.hasMatch() ? match.captured(1) : QString();
    }
};

} // namespace

TEST(BuildVersionTest, NamesTheCommitTheTreeStandsAt)
{
    BuildVersion v;
    if (v.git.isEmpty()) {
        GTEST_SKIP() << "git is not installed";
    }
    ASSERT_TRUE(QDir().mkpath(v.repository()));
    EXPECT_EQ(v.write(v.repository()), QStringLiteral("")) << "not a repository yet";
    v.inRepository({QStringLiteral("init"), QStringLiteral("-q")});
    v.commit("one");
    // With no tag to go by, the number is the short commit hash.
    EXPECT_EQ(v.write(v.repository()),
              v.inRepository({QStringLiteral("rev-parse"), QStringLiteral("--short"), QStringLiteral("HEAD")}));
    // This makes a lightweight tag, which has to count although it is not annotated.
    v.inRepository({QStringLiteral("tag"), QStringLiteral("v1.2")});
    EXPECT_EQ(v.write(v.repository()), QStringLiteral("v1.2"));
    v.commit("two");
    const QString after = v.write(v.repository());
    // One commit past v1.2, then g and the abbreviated hash, which git may make longer than 7
    // digits to keep it unique.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^v1\\.2-1-g[0-9a-f]{7,}$")).match(after).hasMatch())
        << after.toStdString();
    QFile file(v.repository() + QStringLiteral("/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is tracked, so an uncommitted change to it makes the tree dirty.
    file.write("changed");
    file.close();
    EXPECT_EQ(v.write(v.repository()), after + QStringLiteral("-dirty"));
}

TEST(BuildVersionTest, AGivenNumberWinsAndNoGitNamesNone)
{
    BuildVersion v;
    if (v.git.isEmpty()) {
        GTEST_SKIP() << "git is not installed";
    }
    ASSERT_TRUE(QDir().mkpath(v.repository() + QStringLiteral("/unpacked")));
    v.inRepository({QStringLiteral("init"), QStringLiteral("-q")});
    v.commit("one");
    EXPECT_EQ(v.write(v.repository(), QStringLiteral("42")), QStringLiteral("42"));
    EXPECT_EQ(v.write(v.repository(), {}, QString()), QStringLiteral("")) << "a build without git";
    // git would find the outer repository from here, but that commit says nothing about the
    // unpacked tree, so no number is given.
    EXPECT_EQ(v.write(v.repository() + QStringLiteral("/unpacked")), QStringLiteral(""))
        << "a tree inside another repository";
    // Written as a C string, whatever the packager gave.
    EXPECT_EQ(v.write(v.repository(), QStringLiteral("a\"b\\c")), QStringLiteral("a\\\"b\\\\c"));
}

TEST(BuildVersionTest, RewritesTheHeaderOnlyWhenTheNumberChanges)
{
    BuildVersion v;
    // A given number needs no git, so this test has no skip.
    EXPECT_EQ(v.write(v.dir.path(), QStringLiteral("7")), QStringLiteral("7"));
    // Set two days back because times are compared in whole seconds, and a rewrite within the same
    // second would go unnoticed.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-2);
    {
        QFile file(v.header());
        // ReadWrite keeps the contents, where WriteOnly would empty the file and force the very
        // rewrite this test rules out.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(v.write(v.dir.path(), QStringLiteral("7")), QStringLiteral("7"));
    // An unchanged time keeps a build from recompiling what includes the header.
    EXPECT_EQ(QFileInfo(v.header()).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch()) << "left alone";
    EXPECT_EQ(v.write(v.dir.path(), QStringLiteral("8")), QStringLiteral("8"));
    EXPECT_NE(QFileInfo(v.header()).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
}
