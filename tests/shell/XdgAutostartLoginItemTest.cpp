/*
 * Checks the desktop entry that starts the application at login, from its exact text to the
 * program that a launcher really runs from it. The cases that touch files go through
 * AutostartFixture, which points XDG_CONFIG_HOME at a temporary folder before the item under test
 * looks for its entry there. Some drive the item directly, others through LoginItemSettings, which
 * turns the outcome into a status and an error text. Two cases launch the written entry with gio,
 * and the started script leaves its own path in a mark file. The environment belongs to the whole
 * process, so a case that changes it has to put it back.
 */
#include "shell/XdgAutostartLoginItem.h"

#include "appstate/LoginItemSettings.h"
#include "support/EventLoop.h"
#include "support/RecordingUrlOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vt;
using vt::test::RecordingUrlOpener;
using Status = LoginItemStatus;

namespace {

// A temporary XDG_CONFIG_HOME and an executable to start, whose path needs
// every kind of quoting.
struct AutostartFixture {
    // Declared first because the other paths are built from it; the folder and everything below it
    // go when the object is destroyed.
    QTemporaryDir dir;
    // Read while the members are initialised, before the constructor's body replaces the variable.
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    QString executable;
    RecordingUrlOpener opener;

    AutostartFixture()
    {
        qputenv("XDG_CONFIG_HOME", config().toUtf8());
        QDir().mkpath(dir.path() + QStringLiteral("/bin dir"));
        // After C++ has read the literal, the name holds a percent sign, spaces, double quotes, a
        // dollar sign, backquotes and one backslash. expectedEntry shows what becomes of each.
        executable = dir.path() + QStringLiteral("/bin dir/vt%1 \"q\" $x `b` \\ end");
        write(executable, "#!/bin/sh\n");
        // The item reports notFound for a file that cannot be executed, so the script needs this
        // permission.
        QFile::setPermissions(executable, QFile::permissions(executable) | QFileDevice::ExeOwner);
    }

    ~AutostartFixture() { qputenv("XDG_CONFIG_HOME", savedConfig); }

    QString config() const { return dir.path() + QStringLiteral("/config"); }
    // Spelled out instead of asked from the item, so a change of the folder or file name is
    // noticed.
    QString entry() const { return config() + QStringLiteral("/autostart/app.versetide.Versetide.desktop"); }

    static void write(const QString& path, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // The assertion leaves only this helper. The test is marked as failed, but its caller goes
        // on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened and an empty one both read as empty bytes; cases that care
        // ask QFileInfo::exists as well.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QByteArray expectedEntry() const
    {
        // sh gets the program as $0 and runs it, so the path is never part of a command text. Two
        // layers are undone when the entry is read. First the string rule turns \\" into \", then
        // the quoting rule turns that into a plain quote. One backslash in the path therefore
        // takes four in the file, while a percent sign is only doubled.
        return "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Versetide\n"
               R"(Exec=sh -c "exec \\"\\$0\\"" ")"
            + dir.path().toUtf8() + R"(/bin dir/vt%%1 \\"q\\" \\$x \\`b\\` \\\\ end")" + "\n";
    }
};

} // namespace

TEST(XdgAutostartLoginItemTest, TurnsOnAndOffThroughTheEntry)
{
    AutostartFixture f;
    auto item = std::make_shared<XdgAutostartLoginItem>(f.executable, f.opener);
    EXPECT_EQ(item->filePath(), f.entry());
    LoginItemSettings settings(item);
    EXPECT_EQ(settings.status(), Status::notRegistered);

    // The change is finished only when the awaited result arrives; error and status are read after
    // that.
    vt::test::await(settings.setEnabled(true));
    EXPECT_FALSE(settings.error());
    EXPECT_EQ(settings.status(), Status::enabled);
    EXPECT_EQ(AutostartFixture::read(f.entry()), f.expectedEntry());

    vt::test::await(settings.setEnabled(false));
    EXPECT_FALSE(settings.error());
    EXPECT_EQ(settings.status(), Status::notRegistered);
    EXPECT_FALSE(QFileInfo::exists(f.entry()));
}

TEST(XdgAutostartLoginItemTest, ExecArgumentsFollowTheDesktopEntryRules)
{
    // The expected values are raw literals, so they show the file's characters as they stand. A
    // quote, dollar sign or backquote gets two backslashes and a backslash becomes four. A percent
    // sign is doubled. Line break, tab and carriage return become \n, \t and \r with a single
    // backslash, and letters outside ASCII stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/versetide", R"("/usr/bin/versetide")"},
        {"/opt/My App/100%/v", R"("/opt/My App/100%%/v")"},
        {"/a\"b", R"("/a\\"b")"},
        {"/a\\b", R"("/a\\\\b")"},
        {"/a$b`c", R"("/a\\$b\\`c")"},
        {"/a\nb\tc\rd", R"("/a\nb\tc\rd")"},
        {"/é/ü", R"("/é/ü")"},
    };
    for (const auto& [path, exec] : cases) {
        EXPECT_EQ(XdgAutostartLoginItem::execArgument(QString::fromUtf8(path)), QString::fromUtf8(exec)) << exec;
    }
}

TEST(XdgAutostartLoginItemTest, GLibLaunchesTheEntryForEveryPath)
{
    AutostartFixture f;
    // These names mix what the entry's format treats specially, such as %u and %%, with what a
    // shell would act on, such as $(...), backquotes and a closing single quote.
    const char* names[] = {"plain",         "with space",
                           "q\"uote",       "single'quote",
                           "100%",          "%u %f",
                           "a=b%c",         "%=",
                           "x=1 %% y=2",    "k=v",
                           "$HOME",         "$0 $1 %",
                           "back\\slash",   "back\\\\slash% \\\"",
                           "tick`s",        "all %% \"$x\" \\ 'y' `z`",
                           "$(touch X)",    "%$(touch Y)=",
                           "`touch Z` %",   "'; touch W; '%",
                           "line\nbreak %", "é ü"};
    // Whatever a name says, nothing but the program may run: a command in it
    // would leave its file in the launcher's working folder.
    const QString work = f.dir.path() + QStringLiteral("/work");
    QDir().mkpath(work);
    // Each name gets a mark file of its own, so a program that finishes late cannot be taken for
    // the one of the next round.
    int ran = 0;
    for (const char* name : names) {
        // The launched program is a script that writes the path it was started
        // by where it ran.
        const QString mark = f.dir.path() + QStringLiteral("/ran-%1").arg(ran++);
        const QString executable = f.dir.path() + QStringLiteral("/bin dir/") + QString::fromUtf8(name);
        // printf gets the path as an argument and not as its format, so percent signs in it are
        // written unchanged.
        AutostartFixture::write(executable, "#!/bin/sh\nprintf '%s' \"$0\" > '" + mark.toUtf8() + "'\n");
        QFile::setPermissions(executable, QFile::permissions(executable) | QFileDevice::ExeOwner);
        XdgAutostartLoginItem item(executable, f.opener);
        // Holds in every round because the one before removed its entry at the end.
        ASSERT_EQ(item.status(), Status::notRegistered) << name;
        item.registerItem();

        QProcess gio;
        // The commands hidden in the names use relative file names, so anything they created would
        // appear in this otherwise empty folder.
        gio.setWorkingDirectory(work);
        gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), f.entry()});
        ASSERT_TRUE(gio.waitForFinished(10000)) << name;
        EXPECT_EQ(gio.exitCode(), 0) << name << ": " << gio.readAllStandardError().toStdString();
        // The launcher can return before the program has done its work. The size is polled and not
        // mere existence, because the shell creates the file empty before printf fills it.
        EXPECT_TRUE(vt::test::pumpUntil([&] { return QFileInfo(mark).size() > 0; })) << name << " did not run";
        EXPECT_EQ(QString::fromUtf8(AutostartFixture::read(mark)), executable) << name << ": another program ran";
        vt::test::await(item.unregisterItem());
    }
    // Hidden files are listed as well, so nothing left behind escapes the check.
    EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
        << "a command in a name ran";
}

TEST(XdgAutostartLoginItemTest, AnEntryTheDesktopHidWaitsForApproval)
{
    AutostartFixture f;
    XdgAutostartLoginItem item(f.executable, f.opener);
    // Only Hidden=true in the [Desktop Entry] group counts, with or without spaces around the
    // equals sign. In another group, in a comment or as part of a longer key it has no effect. An
    // empty file still counts as enabled: the entry exists and nothing hides it.
    const std::pair<const char*, Status> cases[] = {
        {"[Desktop Entry]\nType=Application\nHidden=true\n", Status::requiresApproval},
        {"[Desktop Entry]\nHidden = true\n", Status::requiresApproval},
        {"[Desktop Entry]\nHidden=false\n", Status::enabled},
        {"[Desktop Entry]\nType=Application\n[Desktop Action x]\nHidden=true\n", Status::enabled},
        {"# Hidden=true\n[Desktop Entry]\nX-Hidden=true\n", Status::enabled},
        {"", Status::enabled},
    };
    for (const auto& [contents, status] : cases) {
        // The same item is asked after each rewrite, so its status has to come from the file each
        // time and not from an earlier answer.
        AutostartFixture::write(f.entry(), contents);
        EXPECT_EQ(item.status(), status) << contents;
    }

    // Registering over a hidden entry writes ours.
    AutostartFixture::write(f.entry(), "[Desktop Entry]\nHidden=true\n");
    // Called directly, registering replaces a hidden entry. The switch behaves differently, as the
    // steps after this show.
    item.registerItem();
    EXPECT_EQ(item.status(), Status::enabled);
    EXPECT_EQ(AutostartFixture::read(f.entry()), f.expectedEntry());

    // Through the switch: on leaves the desktop's choice alone, off removes
    // the entry, and on again writes ours.
    const QByteArray hidden = "[Desktop Entry]\nType=Application\nHidden=true\n";
    AutostartFixture::write(f.entry(), hidden);
    LoginItemSettings settings(std::make_shared<XdgAutostartLoginItem>(f.executable, f.opener));
    EXPECT_EQ(settings.status(), Status::requiresApproval);
    vt::test::await(settings.setEnabled(true));
    EXPECT_EQ(settings.status(), Status::requiresApproval);
    EXPECT_EQ(AutostartFixture::read(f.entry()), hidden);
    vt::test::await(settings.setEnabled(false));
    EXPECT_EQ(settings.status(), Status::notRegistered);
    EXPECT_FALSE(QFileInfo::exists(f.entry()));
    vt::test::await(settings.setEnabled(true));
    EXPECT_EQ(settings.status(), Status::enabled);
    EXPECT_EQ(AutostartFixture::read(f.entry()), f.expectedEntry());
    EXPECT_FALSE(settings.error());
}

TEST(XdgAutostartLoginItemTest, AnUnknownExecutableIsNotFound)
{
    AutostartFixture f;
    const QString plain = f.dir.path() + QStringLiteral("/plain");
    AutostartFixture::write(plain, "data");
    // Five ways to have no usable program: no path, a bare name, a file that does not exist, one
    // without execute permission, and a folder.
    for (const QString& path : {QString(), QStringLiteral("versetide"),
                                QString(f.dir.path() + QStringLiteral("/missing")), plain, f.dir.path()}) {
        auto item = std::make_shared<XdgAutostartLoginItem>(path, f.opener);
        LoginItemSettings settings(item);
        EXPECT_EQ(settings.status(), Status::notFound) << path.toStdString();
        vt::test::await(settings.setEnabled(true));
        EXPECT_EQ(settings.error(),
                  QStringLiteral("Could not update Launch at Login: The application’s executable could not be found."));
        EXPECT_EQ(settings.status(), Status::notFound);
        // Failing must not leave an entry that points at nothing.
        EXPECT_FALSE(QFileInfo::exists(f.entry()));
    }

    // Turning off still removes an entry left behind.
    AutostartFixture::write(f.entry(), "[Desktop Entry]\n");
    // Removing needs no program, so an item without a path can still do it.
    auto item = std::make_shared<XdgAutostartLoginItem>(QString(), f.opener);
    LoginItemSettings settings(item);
    vt::test::await(settings.setEnabled(false));
    EXPECT_FALSE(settings.error());
    EXPECT_FALSE(QFileInfo::exists(f.entry()));
}

TEST(XdgAutostartLoginItemTest, AnUnwritableFolderGivesTheReason)
{
    const QString prefix = QStringLiteral("Could not update Launch at Login: ");
    {
        // The autostart folder is a file.
        AutostartFixture f;
        // With a file of that name in the way, the folder cannot be made, and the message names
        // the folder.
        AutostartFixture::write(f.config() + QStringLiteral("/autostart"), "x");
        auto item = std::make_shared<XdgAutostartLoginItem>(f.executable, f.opener);
        LoginItemSettings settings(item);
        vt::test::await(settings.setEnabled(true));
        EXPECT_EQ(settings.error(),
                  prefix + QStringLiteral("The folder ") + f.config()
                      + QStringLiteral("/autostart could not be created."));
        EXPECT_EQ(settings.status(), Status::notRegistered);
        // The switch must not stay marked as changing after a failure.
        EXPECT_FALSE(settings.changing());
    }
    {
        // The entry's place is taken by a folder.
        AutostartFixture f;
        // Makes a folder with the entry's own name, so the file cannot be put there.
        QDir().mkpath(f.entry());
        auto item = std::make_shared<XdgAutostartLoginItem>(f.executable, f.opener);
        LoginItemSettings settings(item);
        vt::test::await(settings.setEnabled(true));
        ASSERT_TRUE(settings.error());
        EXPECT_TRUE(settings.error()->startsWith(prefix)) << settings.error()->toStdString();
        // The wording of this reason is left open; only that some text follows the prefix is
        // checked.
        EXPECT_GT(settings.error()->size(), prefix.size()) << "a reason follows";
        EXPECT_TRUE(QFileInfo(f.entry()).isDir());
    }
    if (geteuid() != 0) {
        // A folder without write permission (root writes anyway).
        AutostartFixture f;
        const QString folder = f.config() + QStringLiteral("/autostart");
        QDir().mkpath(folder);
        // The folder can be entered and listed, but no file can be created in it.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        auto item = std::make_shared<XdgAutostartLoginItem>(f.executable, f.opener);
        LoginItemSettings settings(item);
        vt::test::await(settings.setEnabled(true));
        // Write permission returns before the first assertion that could leave the test, so the
        // temporary folder can still be removed.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(settings.error());
        EXPECT_TRUE(settings.error()->startsWith(prefix));
        EXPECT_GT(settings.error()->size(), prefix.size());
        EXPECT_EQ(settings.status(), Status::notRegistered);
    }
}

TEST(XdgAutostartLoginItemTest, APlantedLinkIsReplacedNotWrittenThrough)
{
    AutostartFixture f;
    const QString target = f.dir.path() + QStringLiteral("/elsewhere.desktop");
    AutostartFixture::write(target, "keep");
    QDir().mkpath(QFileInfo(f.entry()).path());
    ASSERT_TRUE(QFile::link(target, f.entry()));

    XdgAutostartLoginItem item(f.executable, f.opener);
    // Opening the existing path for writing would follow the link and overwrite the file it points
    // to. The entry must become a file of its own, with the target unchanged.
    item.registerItem();
    EXPECT_FALSE(QFileInfo(f.entry()).isSymLink());
    EXPECT_EQ(AutostartFixture::read(f.entry()), f.expectedEntry());
    EXPECT_EQ(AutostartFixture::read(target), "keep");

    // Turning off removes a link, never its target.
    QFile::remove(f.entry());
    ASSERT_TRUE(QFile::link(target, f.entry()));
    vt::test::await(item.unregisterItem());
    EXPECT_FALSE(QFileInfo(f.entry()).isSymLink());
    EXPECT_EQ(AutostartFixture::read(target), "keep");
}

TEST(XdgAutostartLoginItemTest, FolderFollowsXdgConfigHome)
{
    AutostartFixture f;
    EXPECT_EQ(XdgAutostartLoginItem::folder(), f.config() + QStringLiteral("/autostart"));
    // An empty or relative value is ignored, and the folder falls back to .config in the home
    // folder.
    for (const char* value : {"", "relative/config"}) {
        qputenv("XDG_CONFIG_HOME", value);
        EXPECT_EQ(XdgAutostartLoginItem::folder(), QDir::homePath() + QStringLiteral("/.config/autostart")) << value;
    }
    // Set back so that the item below works in the temporary folder and not in the home folder
    // used just above.
    qputenv("XDG_CONFIG_HOME", f.config().toUtf8());

    XdgAutostartLoginItem item(f.executable, f.opener);
    EXPECT_TRUE(item.openFolder());
    EXPECT_EQ(f.opener.opened(), QList<QUrl>{QUrl::fromLocalFile(f.config() + QStringLiteral("/autostart"))});
    // Nothing has created the autostart folder before this point, so it can only come from
    // openFolder.
    EXPECT_TRUE(QFileInfo(f.config() + QStringLiteral("/autostart")).isDir()) << "the folder is made to be shown";
}

TEST(XdgAutostartLoginItemTest, AnInstalledProgramStartsByItsNameAsItsDesktopEntryDoes)
{
    AutostartFixture f;
    // An install: the program beside its desktop entry; and a build tree.
    const QString mark = f.dir.path() + QStringLiteral("/ran");
    const QByteArray script = "#!/bin/sh\nprintf '%s' \"$0\" > '" + mark.toUtf8() + "'\n";
    const QString prefix = f.dir.path() + QStringLiteral("/prefix");
    const QString installed = prefix + QStringLiteral("/bin/versetide");
    const QString built = f.dir.path() + QStringLiteral("/build/src/app/versetide");
    for (const QString& program : {installed, built}) {
        AutostartFixture::write(program, script);
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    }
    AutostartFixture::write(prefix + QStringLiteral("/share/applications/app.versetide.Versetide.desktop"),
                            "[Desktop Entry]\nExec=versetide\n");
    const QByteArray savedPath = qgetenv("PATH");
    // Found before the cases change the search path.
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("gio"));
    // Here the program is the first word of Exec, without the sh that expectedEntry has before it.
    const auto entry = [](const QString& exec) -> QByteArray {
        return "[Desktop Entry]\nType=Application\nName=Versetide\nExec=" + exec.toUtf8() + "\n";
    };
    const QString bin = prefix + QStringLiteral("/bin");
    const QString buildBin = QFileInfo(built).path();
    const QString quotedInstalled = XdgAutostartLoginItem::execArgument(installed);
    // The search path decides: only the installed file found by its name
    // goes by that name.
    const struct {
        QString executable;
        QString path;
        QString exec;
    } cases[] = {
        {installed, bin + QLatin1Char(':') + QString::fromUtf8(savedPath), QStringLiteral("versetide")},
        {installed, QString::fromUtf8(savedPath), quotedInstalled},
        {installed, buildBin + QLatin1Char(':') + bin, quotedInstalled},
        {built, buildBin + QLatin1Char(':') + QString::fromUtf8(savedPath), XdgAutostartLoginItem::execArgument(built)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.executable + QStringLiteral(" with PATH=") + c.path).toStdString());
        qputenv("PATH", c.path.toUtf8());
        XdgAutostartLoginItem item(c.executable, f.opener);
        item.registerItem();
        EXPECT_EQ(AutostartFixture::read(f.entry()), entry(c.exec));
        EXPECT_EQ(item.status(), Status::enabled);

        // The desktop starts that very program from it.
        QFile::remove(mark);
        QProcess gio;
        gio.start(launcher, {QStringLiteral("launch"), f.entry()});
        ASSERT_TRUE(gio.waitForFinished(10000));
        EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
        EXPECT_TRUE(vt::test::pumpUntil([&] { return QFileInfo(mark).size() > 0; }));
        EXPECT_EQ(QString::fromUtf8(AutostartFixture::read(mark)), c.executable);
        vt::test::await(item.unregisterItem());
    }
    qputenv("PATH", savedPath);

    // An entry written before, by a build tree's program, still reads as on
    // for the installed one, and off again once removed.
    XdgAutostartLoginItem item(installed, f.opener);
    AutostartFixture::write(f.entry(), entry(XdgAutostartLoginItem::execArgument(built)));
    // The status depends on the entry being there, not on whether its Exec line names this item's
    // own program.
    EXPECT_EQ(item.status(), Status::enabled);
    vt::test::await(item.unregisterItem());
    EXPECT_EQ(item.status(), Status::notRegistered);
}
