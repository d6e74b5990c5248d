// The Debian package CPack makes from this build, read back with dpkg-deb
// and checked by lintian.

#include "InstalledTree.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <iostream>

using namespace vt::test;

namespace {

// The exit code is not looked at. run() merges standard error into the output, so a failed query
// gives its error text, which then shows in the failing comparison. Trimming touches only the two
// ends, so later lines of a long field keep their leading space.
QString field(const QString& deb, const QString& name)
{
    return run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, name}).output.trimmed();
}

// Reads the template in the source tree, not an installed copy. Gives an empty string when the
// file cannot be opened or has no plain summary element.
QString metainfoSummary()
{
    QFile file(QStringLiteral(VT_SOURCE_DIR "/data/app.versetide.Versetide.metainfo.xml.in"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const auto match =
        QRegularExpression(QStringLiteral("<summary>([^<]*)</summary>")).match(QString::fromUtf8(file.readAll()));
    return match.captured(1);
}

} // namespace

TEST(DebianPackageTest, BuildsFromThisBuildWithItsFieldsAndLintianFindsNoErrors)
{
    // The test itself never calls dpkg-shlibdeps or file: CPack needs them to work out the library
    // dependencies.
    for (const QString& program : {QStringLiteral("dpkg-deb"), QStringLiteral("dpkg-shlibdeps"), QStringLiteral("file"),
                                   QStringLiteral("lintian")}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            GTEST_SKIP() << program.toStdString() << " is not installed";
        }
    }
    QTemporaryDir out;
    // The package goes into the temporary folder, which is removed with it. The limit is four
    // minutes instead of run()'s usual one.
    const Ran packed = run(QStringLiteral(VT_CPACK_COMMAND),
                           {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                            QStringLiteral(VT_BINARY_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out.path()},
                           QProcessEnvironment::systemEnvironment(), 240000);
    ASSERT_TRUE(packed.succeeded()) << packed.output.toStdString();
    const QString architecture = run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}).output.trimmed();
    // Version 1.2.0 on amd64 would give versetide_1.2.0_amd64.deb; a package under another name
    // stops the test below.
    const QString deb =
        out.path() + QStringLiteral("/versetide_%1_%2.deb").arg(QStringLiteral(VT_PROJECT_VERSION), architecture);
    ASSERT_TRUE(QFileInfo(deb).isFile()) << packed.output.toStdString();

    EXPECT_EQ(field(deb, QStringLiteral("Package")), QStringLiteral("versetide"));
    EXPECT_EQ(field(deb, QStringLiteral("Version")), QStringLiteral(VT_PROJECT_VERSION));
    EXPECT_EQ(field(deb, QStringLiteral("Architecture")), architecture);
    EXPECT_EQ(field(deb, QStringLiteral("Section")), QStringLiteral("sound"));
    EXPECT_TRUE(field(deb, QStringLiteral("Maintainer")).contains(QRegularExpression(QStringLiteral(".+ <.+@.+>"))));
    // Worked out from the binary, beside the plugin no library names.
    const QString depends = field(deb, QStringLiteral("Depends"));
    // Looks for the bare name within the field, so a version bound after it, as in "libqt6widgets6
    // (>= 6.4)", does not matter.
    for (const QString& package : {QStringLiteral("libqt6widgets6"), QStringLiteral("libqt6dbus6"),
                                   QStringLiteral("libsecret-1-0"), QStringLiteral("qt6-qpa-plugins")}) {
        EXPECT_TRUE(depends.contains(package)) << depends.toStdString();
    }
    const QStringList description = field(deb, QStringLiteral("Description")).split(QLatin1Char('\n'));
    // At least three lines are needed, which also makes at(1) below valid.
    ASSERT_GT(description.size(), 2);
    EXPECT_EQ(description.first(), metainfoSummary());
    EXPECT_TRUE(description.at(1).startsWith(QStringLiteral(" Versetide is a desktop companion")));

    // The same files as an install under /usr.
    QStringList contents;
    for (const QString& line :
         run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb}).output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('-'))) {
            // Regular files only, as directories start with "d" and links with "l". The text after
            // the first "./" is kept: "-rwxr-xr-x root/root 9 ... ./usr/bin/versetide" becomes
            // "usr/bin/versetide".
            contents.append(line.section(QStringLiteral("./"), 1));
        }
    }
    contents.sort();
    QStringList expected;
    for (const QString& file : expectedFiles()) {
        // expectedFiles() is sorted already, and one common prefix leaves that order unchanged.
        expected.append(QStringLiteral("usr/") + file);
    }
    EXPECT_EQ(contents, expected);

    // lintian's exit code is not used; only lines starting with "E: " fail the test.
    const Ran checked = run(QStringLiteral("lintian"), {QStringLiteral("--allow-root"), deb},
                            QProcessEnvironment::systemEnvironment(), 240000);
    EXPECT_EQ(taggedLines(checked.output, {QStringLiteral("E: ")}), QStringList()) << checked.output.toStdString();
    // The warnings left are printed for the record.
    std::cout << checked.output.toStdString();
}
