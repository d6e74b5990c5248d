/*
 * Checks what opening a player's desktop entry leads to: a running player comes forward, or the
 * entry is launched. The cases that use an opener build an OpenerRig first, since its constructor
 * points the XDG data folders at a temporary tree. Fake players on the session bus then count the
 * Raise calls they get, while the rig's script leaves a file behind once it is run. The last two
 * cases belong together and use a real mpv: the outer one starts an X display, and InsideX does
 * the work there.
 */
#include "platform/PlayerApplicationOpener.h"

#include "support/EventLoop.h"
#include "support/FakeMprisPlayer.h"
#include "support/XDisplay.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::await;
using vt::test::FakeMprisPlayer;
using vt::test::MpvPeer;
using vt::test::pumpUntil;
using vt::test::runProgram;
using vt::test::XDisplay;
using Forward = DesktopPlayerApplicationOpener::Forward;

namespace {

const char* insideVariable = "VT_OPENER_INSIDE_X";

// XDG data folders of our own with one installed entry, and a launcher
// script that records its arguments.
struct OpenerRig {
    QTemporaryDir dir;
    QString applications;
    QString record;
    QString launcher;

    OpenerRig()
    {
        applications = dir.filePath(QStringLiteral("data/applications"));
        QDir().mkpath(applications);
        // Both variables are set for the whole process, so the rig must exist before an opener
        // looks for entries. XDG_DATA_DIRS names a folder that is never made, which keeps the
        // machine's own entries out of the result.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("none")).toUtf8());
        write(applications + QStringLiteral("/fakeplayer.desktop"), "[Desktop Entry]\nExec=touch /tmp/never\n");
        record = dir.filePath(QStringLiteral("launched"));
        launcher = dir.filePath(QStringLiteral("launch.sh"));
        // Only %1 is a place marker for arg(), so the %s meant for the shell's printf survives.
        // The script writes one argument per line, which lets a test tell one argument from two.
        write(launcher, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(record).toUtf8());
        QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A failed assertion leaves only this function, not the test that called it. The bytes are on
    // disk on return, because the QFile closes as it goes out of scope.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QUrl entry(const QString& name = QStringLiteral("fakeplayer")) const
    {
        return QUrl::fromLocalFile(applications + QLatin1Char('/') + name + QStringLiteral(".desktop"));
    }
    // Empty until the script has written its arguments, so the tests use it both to wait for a
    // launch and to show that none took place.
    QString launched() const
    {
        QFile file(record);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

} // namespace

TEST(PlayerApplicationOpenerTest, OnlyInstalledEntriesAreLaunchable)
{
    OpenerRig rig;
    EXPECT_FALSE(DesktopPlayerApplicationOpener::installedEntryPath(rig.entry()).isEmpty());
    const QString outside = rig.dir.filePath(QStringLiteral("elsewhere.desktop"));
    OpenerRig::write(outside, "[Desktop Entry]\n");
    OpenerRig::write(rig.applications + QStringLiteral("/notes.txt"), "x");
    // Each URL breaks one rule: the folder, the scheme, the file's existence, the suffix, and the
    // folder again by way of "..". The last starts with the applications folder but climbs out of
    // data/applications to the existing elsewhere.desktop, so comparing the start of the path
    // would not be enough to refuse it.
    for (const QUrl& url :
         {QUrl::fromLocalFile(outside), QUrl(QStringLiteral("https://example.com/a.desktop")),
          rig.entry(QStringLiteral("missing")), QUrl::fromLocalFile(rig.applications + QStringLiteral("/notes.txt")),
          QUrl::fromLocalFile(rig.applications + QStringLiteral("/../../elsewhere.desktop"))}) {
        EXPECT_TRUE(DesktopPlayerApplicationOpener::installedEntryPath(url).isEmpty()) << url.toString().toStdString();
    }
}

TEST(PlayerApplicationOpenerTest, RaisesARunningPlayerThatCanRaise)
{
    OpenerRig rig;
    FakeMprisPlayer player(QStringLiteral("fakeplayer"));
    ASSERT_TRUE(player.isRegistered());
    player.setRootProperty(QStringLiteral("CanRaise"), true);
    DesktopPlayerApplicationOpener opener(QDBusConnection::sessionBus(), rig.launcher);
    EXPECT_EQ(await(opener.bringForward(QStringLiteral("fakeplayer"))), Forward::raised);
    EXPECT_EQ(player.callCount(QStringLiteral("Raise")), 1);

    opener.open(rig.entry());
    // The count goes on from the call above: bringForward made the first Raise, and open must make
    // the second.
    EXPECT_TRUE(pumpUntil([&] { return player.callCount(QStringLiteral("Raise")) == 2; }));
    EXPECT_TRUE(rig.launched().isEmpty()) << "a raised player is not launched again";
}

TEST(PlayerApplicationOpenerTest, ARunningPlayerThatCannotRaiseIsNotLaunchedAgain)
{
    OpenerRig rig;
    FakeMprisPlayer player(QStringLiteral("fakeplayer"));
    ASSERT_TRUE(player.isRegistered());
    DesktopPlayerApplicationOpener opener(QDBusConnection::sessionBus(), rig.launcher);
    // CanRaise is false, and this process shows no window.
    EXPECT_EQ(await(opener.bringForward(QStringLiteral("fakeplayer"))), Forward::running);
    EXPECT_EQ(await(opener.bringForward(QStringLiteral("otherplayer"))), Forward::notRunning);

    opener.open(rig.entry());
    // This wait is meant to run out: a launch happens later than open, so a single look right
    // after the call would prove nothing.
    EXPECT_FALSE(pumpUntil([&] { return !rig.launched().isEmpty(); }, 500)) << "a second copy would start empty";
    EXPECT_EQ(player.callCount(QStringLiteral("Raise")), 0);
}

TEST(PlayerApplicationOpenerTest, LaunchesTheEntryWhenNoPlayerRuns)
{
    OpenerRig rig;
    // A player is on the bus, but not the one the entry belongs to, so its presence must neither
    // stop the launch nor get it raised.
    FakeMprisPlayer other(QStringLiteral("otherplayer"), QStringLiteral("Other Player"), QStringLiteral("otherplayer"));
    ASSERT_TRUE(other.isRegistered());
    DesktopPlayerApplicationOpener opener(QDBusConnection::sessionBus(), rig.launcher);

    opener.open(rig.entry());
    EXPECT_TRUE(pumpUntil([&] { return !rig.launched().isEmpty(); }));
    // Two lines mean exactly two arguments, the word "launch" and the path. The expected path is
    // canonical because the temporary folder may itself be reached through a symbolic link.
    EXPECT_EQ(rig.launched(),
              QStringLiteral("launch\n") + QFileInfo(rig.entry().toLocalFile()).canonicalFilePath()
                  + QStringLiteral("\n"))
        << "the entry's path goes to the launcher as one argument; its Exec line is never run";
    EXPECT_EQ(other.callCount(QStringLiteral("Raise")), 0);
}

// mpv cannot raise itself over MPRIS: its own window comes forward instead,
// and no second mpv starts.
TEST(PlayerApplicationOpenerTest, BringsForwardTheWindowOfAPlayerThatCannotRaise)
{
    if (const QString reason = MpvPeer::unavailableReason(); !reason.isEmpty()) {
        GTEST_SKIP() << reason.toStdString();
    }
    if (const QString missing = XDisplay::missingProgram({QStringLiteral("xdotool"), QStringLiteral("gio")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    }
    // The inner case is named in full so that it alone runs in there. Its skip reason is handed
    // on, which keeps a machine without the needed programs from counting as a failure.
    const auto result = XDisplay::runCase(QStringLiteral("PlayerApplicationOpenerTest.InsideX"), insideVariable);
    if (!result.skipped.isEmpty()) {
        GTEST_SKIP() << result.skipped.toStdString();
    }
    EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

TEST(PlayerApplicationOpenerTest, InsideX)
{
    // An ordinary run of the whole test program reaches this case too, without the variable, and
    // must pass over it.
    if (!qEnvironmentVariableIsSet(insideVariable) || QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    OpenerRig rig;
    // The installed entry of the player, as gio would really launch it.
    OpenerRig::write(rig.applications + QStringLiteral("/mpv.desktop"),
                     "[Desktop Entry]\nType=Application\nName=mpv\n"
                     "Exec=mpv --no-config --force-window=yes --idle=yes --vo=x11 --ao=null\n");
    MpvPeer mpv(QStringLiteral("Window Tone"), QStringLiteral("Test Artist"));
    mpv.setWindowed(true);
    ASSERT_TRUE(mpv.start());
    // xdotool prints one window ID per line. Dropping empty parts makes no output count as zero
    // windows instead of one.
    const auto mpvWindows = [] {
        return runProgram(QStringLiteral("xdotool"),
                          {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                           QStringLiteral("mpv")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    // Exactly one window has to be there before constFirst, which needs a list that is not empty,
    // and the later check for a second window counts from this one.
    ASSERT_TRUE(pumpUntil([&] { return mpvWindows().size() == 1; }, 10000));
    const QString player = mpvWindows().constFirst();
    const auto active = [] {
        return runProgram(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed();
    };

    // Another window has the focus.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    other.resize(300, 200);
    other.show();
    // windowHandle is null until the native window has been made, so it is tested before it is
    // used.
    ASSERT_TRUE(pumpUntil([&] { return other.windowHandle() && other.windowHandle()->isExposed(); }));
    const QString otherID = QString::number(other.winId());
    runProgram(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), otherID});
    // mpv must have lost the focus by now, or the check after open would hold without the opener
    // doing anything.
    ASSERT_TRUE(pumpUntil([&] { return active() == otherID; }));

    // Built without the rig's script, so a mistaken launch would start a real second mpv and show
    // up in the window count.
    DesktopPlayerApplicationOpener opener;
    opener.open(rig.entry(QStringLiteral("mpv")));
    EXPECT_TRUE(pumpUntil([&] { return active() == player; }, 5000)) << active().toStdString();
    // Also meant to run out: a second mpv would need some time to show its window.
    EXPECT_FALSE(pumpUntil([&] { return mpvWindows().size() > 1; }, 1500)) << "a second, empty mpv started";
    EXPECT_EQ(await(opener.bringForward(QStringLiteral("mpv"))), Forward::windowActivated);
}
