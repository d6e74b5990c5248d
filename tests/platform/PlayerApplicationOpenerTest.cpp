#include "platform/PlayerApplicationOpener.h"

#include "support/EventLoop.h"
#include "support/FakeMprisPlayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::await;
using vt::test::FakeMprisPlayer;
using vt::test::pumpUntil;

namespace {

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
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("none")).toUtf8());
        write(applications + QStringLiteral("/fakeplayer.desktop"), "[Desktop Entry]\nExec=touch /tmp/never\n");
        record = dir.filePath(QStringLiteral("launched"));
        launcher = dir.filePath(QStringLiteral("launch.sh"));
        write(launcher, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(record).toUtf8());
        QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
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
    for (const QUrl& url : {QUrl::fromLocalFile(outside), QUrl(QStringLiteral("https://example.com/a.desktop")),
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
    EXPECT_TRUE(await(opener.raise(QStringLiteral("fakeplayer"))));
    EXPECT_EQ(player.callCount(QStringLiteral("Raise")), 1);

    opener.open(rig.entry());
    EXPECT_TRUE(pumpUntil([&] { return player.callCount(QStringLiteral("Raise")) == 2; }));
    EXPECT_TRUE(rig.launched().isEmpty()) << "a raised player is not launched again";
}

TEST(PlayerApplicationOpenerTest, LaunchesTheEntryWhenNoPlayerCanRaise)
{
    OpenerRig rig;
    FakeMprisPlayer player(QStringLiteral("fakeplayer"));
    ASSERT_TRUE(player.isRegistered());
    DesktopPlayerApplicationOpener opener(QDBusConnection::sessionBus(), rig.launcher);
    EXPECT_FALSE(await(opener.raise(QStringLiteral("fakeplayer")))) << "CanRaise is false";
    EXPECT_FALSE(await(opener.raise(QStringLiteral("otherplayer"))));

    opener.open(rig.entry());
    EXPECT_TRUE(pumpUntil([&] { return !rig.launched().isEmpty(); }));
    EXPECT_EQ(rig.launched(), QStringLiteral("launch\n") + QFileInfo(rig.entry().toLocalFile()).canonicalFilePath()
                                  + QStringLiteral("\n"))
        << "the entry's path goes to the launcher as one argument; its Exec line is never run";
    EXPECT_EQ(player.callCount(QStringLiteral("Raise")), 0);
}
