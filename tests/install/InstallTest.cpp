// The program as `cmake --install` lays it out from this build, checked
// with the desktop's own tools: desktop-file-validate and appstreamcli.

#include "InstalledTree.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace vt::test;

namespace {

// An unreadable file reads as empty, so the checks on its text fail rather than the read itself.
QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The value of `key` in the [Desktop Entry] group, or null.
QString entryValue(const QString& entry, const QString& key)
{
    bool inEntry = false;
    for (const QString& line : entry.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('['))) {
            // Set anew at each group header, so a key of the same name in a later group, such as a
            // desktop action, is not taken. The header must match the whole line.
            inEntry = line == QLatin1String("[Desktop Entry]");
        } else if (inEntry && line.startsWith(key + QLatin1Char('='))) {
            // The "=" is part of the match, so "Name" does not take "Name[de]=...". For "Icon=app"
            // the key has 4 characters and mid(5) gives "app". The first match wins.
            return line.mid(key.size() + 1);
        }
    }
    return {};
}

// Gives the first program not found on the search path, or an empty string when all are there,
// which callers take as leave to go on.
QString missing(const QStringList& programs)
{
    for (const QString& program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            return program;
        }
    }
    return {};
}

} // namespace

TEST(InstallTest, InstallsExactlyItsFilesUnderThePrefixInsideDestdir)
{
    // Each prefix gets a tree of its own, so the second listing holds nothing from the first. The
    // second prefix shows that the one given at install time is obeyed.
    for (const QString& prefix : {QStringLiteral("/usr"), QStringLiteral("/opt/versetide-install-test")}) {
        SCOPED_TRACE(prefix.toStdString());
        InstalledTree tree;
        const QString failure = tree.install(prefix);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        QStringList expected;
        for (const QString& file : expectedFiles()) {
            // files() lists paths relative to the root, so the prefix loses its leading slash:
            // "/usr" and "bin/versetide" give "usr/bin/versetide".
            expected.append(prefix.mid(1) + QLatin1Char('/') + file);
        }
        // Both lists are sorted and compared whole, so an extra file fails the test just as a
        // missing one does. A new installed file must be added to expectedFiles().
        EXPECT_EQ(tree.files(), expected);
        const QFileInfo program(tree.path(QStringLiteral("bin/versetide")));
        EXPECT_TRUE(program.isExecutable());
        EXPECT_FALSE(
            QFileInfo(tree.path(QStringLiteral("share/metainfo/app.versetide.Versetide.metainfo.xml"))).isExecutable());
    }
    // This looks at the real file system, so a folder of that name left there by anything else
    // fails it too.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/opt/versetide-install-test"))) << "nothing outside DESTDIR";
}

TEST(InstallTest, DesktopEntryValidatesAndNamesTheProgramAndItsWindows)
{
    if (const QString program = missing({QStringLiteral("desktop-file-validate")}); !program.isEmpty()) {
        GTEST_SKIP() << program.toStdString() << " is not installed";
    }
    InstalledTree tree;
    ASSERT_TRUE(tree.install().isEmpty());
    const QString path = tree.path(QStringLiteral("share/applications/app.versetide.Versetide.desktop"));
    // The exit code is not checked, because the one complaint allowed below may itself make the
    // validator fail. The verdict rests on the lines left over.
    const Ran validated = run(QStringLiteral("desktop-file-validate"), {path});
    // Debian 12's validator predates the SingleMainWindow key and takes it
    // for an unknown one: that complaint alone is allowed.
    QStringList complaints = validated.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Removes only lines equal to this whole text, path included; a complaint about another key or
    // group stays.
    complaints.removeAll(path
                         + QStringLiteral(": error: file contains key \"SingleMainWindow\" in group \"Desktop "
                                          "Entry\", but keys extending the format should start with \"X-\""));
    EXPECT_TRUE(complaints.isEmpty()) << validated.output.toStdString();

    const QString entry = read(path);
    EXPECT_EQ(entryValue(entry, QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entryValue(entry, QStringLiteral("Name")), QStringLiteral("Versetide"));
    // For these three only a value is required, not its wording. A missing key and an empty one
    // fail alike.
    EXPECT_FALSE(entryValue(entry, QStringLiteral("GenericName")).isEmpty());
    EXPECT_FALSE(entryValue(entry, QStringLiteral("Comment")).isEmpty());
    EXPECT_FALSE(entryValue(entry, QStringLiteral("Keywords")).isEmpty());
    EXPECT_EQ(entryValue(entry, QStringLiteral("Categories")), QStringLiteral("AudioVideo;Audio;"));
    // InstalledDesktopTest replaces this exact Exec line to start the program with options, so a
    // change here has to be made there too.
    EXPECT_EQ(entryValue(entry, QStringLiteral("Exec")), QStringLiteral("versetide"));
    EXPECT_EQ(entryValue(entry, QStringLiteral("Icon")), QStringLiteral("app.versetide.Versetide"));
    // The same class that InstalledDesktopTest expects as the second part of each window's
    // WM_CLASS.
    EXPECT_EQ(entryValue(entry, QStringLiteral("StartupWMClass")), QStringLiteral("Versetide"));
    EXPECT_EQ(entryValue(entry, QStringLiteral("SingleMainWindow")), QStringLiteral("true"));
}

TEST(InstallTest, MetainfoValidatesWithoutErrorsOrWarnings)
{
    if (const QString program = missing({QStringLiteral("appstreamcli")}); !program.isEmpty()) {
        GTEST_SKIP() << program.toStdString() << " is not installed";
    }
    InstalledTree tree;
    ASSERT_TRUE(tree.install().isEmpty());
    const QString path = tree.path(QStringLiteral("share/metainfo/app.versetide.Versetide.metainfo.xml"));
    // The file alone, then with the desktop entry and icons it points at.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"), path},
          QStringList{QStringLiteral("validate-tree"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"),
                      tree.path(QString())}}) {
        SCOPED_TRACE(arguments.first().toStdString());
        // validate-tree gets the folder of the prefix: path() of an empty name is the temporary
        // root followed by "/usr/".
        const Ran validated = run(QStringLiteral("appstreamcli"), arguments);
        EXPECT_TRUE(validated.succeeded()) << validated.output.toStdString();
        // Checked beside the exit code, so that a warning fails the test even if the tool still
        // reports success.
        EXPECT_EQ(taggedLines(validated.output, {QStringLiteral("E: "), QStringLiteral("W: ")}), QStringList())
            << validated.output.toStdString();
        // Pedantic notes are printed for the record; they do not fail.
        std::cout << validated.output.toStdString();
    }

    const QString metainfo = read(path);
    EXPECT_TRUE(metainfo.contains(QStringLiteral("<id>app.versetide.Versetide</id>")));
    EXPECT_TRUE(metainfo.contains(QStringLiteral("<project_license>GPL-3.0-or-later</project_license>")));
    // The id has to be the file name of the installed desktop entry, as listed in expectedFiles().
    EXPECT_TRUE(metainfo.contains(
        QStringLiteral("<launchable type=\"desktop-id\">app.versetide.Versetide.desktop</launchable>")));
    EXPECT_TRUE(metainfo.contains(QStringLiteral("<binary>versetide</binary>")));
    // Matches the element as literal text, so the order of the attributes and the closing form
    // count. Version and date come from the build's definitions and must move together with the
    // metainfo.
    EXPECT_TRUE(metainfo.contains(QStringLiteral("<release version=\"%1\" date=\"%2\"/>")
                                      .arg(QStringLiteral(VT_PROJECT_VERSION), QStringLiteral(VT_RELEASE_DATE))));
}

TEST(InstallTest, IconsAreTheSizesTheyClaimAndShowTheMark)
{
    InstalledTree tree;
    ASSERT_TRUE(tree.install().isEmpty());
    // The same list gives expectedFiles() its icon names, so a size added there is both expected
    // and examined.
    for (const int size : iconSizes()) {
        SCOPED_TRACE(size);
        const QString path =
            tree.path(QStringLiteral("share/icons/hicolor/%1x%1/apps/app.versetide.Versetide.png").arg(size));
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), "png");
        EXPECT_EQ(reader.size(), QSize(size, size));
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        // A failed read gives a null image of another size; stopping here keeps the pixel lookups
        // below within bounds.
        ASSERT_EQ(image.size(), QSize(size, size)) << reader.errorString().toStdString();
        // A clear margin around an opaque blue tile, with the white logo at
        // its middle.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // Just below the tile's top edge, at its horizontal middle: (8, 3) for size 16 and (256,
        // 65) for size 512.
        const QRgb edge = image.pixel(size / 2, size / 8 + 1);
        EXPECT_EQ(qAlpha(edge), 255);
        EXPECT_GT(qBlue(edge), qRed(edge) + 60);
        int white = 0;
        // Scans the middle half of the middle row, x from 4 to 11 at y 8 for size 16. One nearly
        // white pixel is enough, since small sizes blend the logo with the tile.
        for (int x = size / 4; x < size * 3 / 4; ++x) {
            const QRgb pixel = image.pixel(x, size / 2);
            white += qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200 ? 1 : 0;
        }
        EXPECT_GT(white, 0) << "the logo";
    }
}
