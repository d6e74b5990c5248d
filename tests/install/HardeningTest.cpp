// The program as this build makes and installs it carries the marks of
// Debian's hardened builds, as hardening-check and readelf read them.

#include "InstalledTree.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace vt::test;

TEST(HardeningTest, TheInstalledProgramIsBuiltHardened)
{
    for (const QString& program : {QStringLiteral("hardening-check"), QStringLiteral("readelf")}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            GTEST_SKIP() << program.toStdString() << " is not installed";
        }
    }
    InstalledTree tree;
    ASSERT_TRUE(tree.install().isEmpty());
    const QString program = tree.path(QStringLiteral("bin/versetide"));

    // Control-flow protection is not among Debian's flags for this release.
    const Ran checked = run(QStringLiteral("hardening-check"), {QStringLiteral("--nocfprotection"), program});
    EXPECT_TRUE(checked.succeeded()) << checked.output.toStdString();
    for (const char* mark : {"Position Independent Executable: yes", "Stack protected: yes",
                             "Fortify Source functions: yes", "Read-only relocations: yes", "Immediate binding: yes"}) {
        EXPECT_TRUE(checked.output.contains(QString::fromLatin1(mark))) << mark << '\n' << checked.output.toStdString();
    }

    // The same marks in the program's headers.
    const QString headers = run(QStringLiteral("readelf"),
                                {QStringLiteral("-W"), QStringLiteral("--file-header"),
                                 QStringLiteral("--program-headers"), QStringLiteral("--dynamic"), program})
                                .output;
    EXPECT_TRUE(headers.contains(QRegularExpression(QStringLiteral("Type:\\s+DYN")))) << "position independent";
    EXPECT_TRUE(headers.contains(QRegularExpression(QStringLiteral("\\(FLAGS_1\\).*\\bPIE\\b"))));
    EXPECT_TRUE(headers.contains(QStringLiteral("GNU_RELRO"))) << "read-only relocations";
    EXPECT_TRUE(headers.contains(QRegularExpression(QStringLiteral("\\(FLAGS\\).*\\bBIND_NOW\\b"))))
        << "bound at start";
    const QString symbols =
        run(QStringLiteral("readelf"), {QStringLiteral("-W"), QStringLiteral("--dyn-syms"), program}).output;
    EXPECT_TRUE(symbols.contains(QStringLiteral("__stack_chk_fail"))) << "stack protector";
    EXPECT_TRUE(symbols.contains(QRegularExpression(QStringLiteral("__\\w+_chk\\b")))) << "fortified calls";
}

TEST(HardeningTest, EveryPartOfTheProgramIsCompiledWithTheHardeningFlags)
{
    if (QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty()) {
        GTEST_SKIP() << "readelf is not installed";
    }
    // The build's own program keeps its debugging sections, where the
    // compiler names the options each source was compiled with. Stack-clash
    // checks leave no other mark that can be read back.
    const QString program = QStringLiteral(VT_BINARY_DIR "/src/app/versetide");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    const Ran units = run(QStringLiteral("readelf"),
                          {QStringLiteral("--debug-dump=info"), QStringLiteral("--dwarf-depth=1"), program});
    ASSERT_TRUE(units.succeeded()) << units.output.left(2000).toStdString();
    const QStringList producers = units.output.split(QLatin1Char('\n')).filter(QStringLiteral("DW_AT_producer"));
    if (producers.isEmpty()) {
        GTEST_SKIP() << "this build keeps no debugging information";
    }
    int ours = 0;
    for (const QString& producer : producers) {
        // Only the units of C++ compiled here; the C library's start files
        // come built.
        if (!producer.contains(QStringLiteral("GNU C++"))) {
            continue;
        }
        ++ours;
        for (const char* flag : {"-fstack-protector-strong", "-fstack-clash-protection", "-fPI"}) {
            EXPECT_TRUE(producer.contains(QString::fromLatin1(flag))) << flag << '\n' << producer.toStdString();
        }
        EXPECT_TRUE(producer.contains(QRegularExpression(QStringLiteral("-O[1-3s]")))) << producer.toStdString();
    }
    EXPECT_GT(ours, 100);
}
