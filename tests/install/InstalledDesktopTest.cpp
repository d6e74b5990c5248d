// The installed program started from its installed desktop entry with
// `gio launch`, on a private X display (Xvfb and openbox), as a launcher
// starts it: the windows carry the entry's class and the icon. Screenshots
// go to <build>/install-screenshots.

#include "InstalledTree.h"

#include "support/EventLoop.h"
#include "support/XDisplay.h"

#include <QColor>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>

using namespace vt::test;

namespace {

const QStringList programs = {QStringLiteral("Xvfb"),    QStringLiteral("openbox"), QStringLiteral("xprop"),
                              QStringLiteral("xdotool"), QStringLiteral("gio"),     QStringLiteral("import")};
const QString entryName = QStringLiteral("app.versetide.Versetide.desktop");

struct Desktop {
    InstalledTree tree;
    XDisplay display{QSize(1600, 900)};
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    void start()
    {
        const QString failure = tree.install();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        ASSERT_TRUE(display.start()) << display.failure().toStdString();
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The launcher finds the program on the search path and the icon in
        // the data folders, as it finds an installed one.
        environment.insert(QStringLiteral("PATH"),
                           tree.path(QStringLiteral("bin")) + QLatin1Char(':')
                               + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("XDG_DATA_DIRS"),
                           tree.path(QStringLiteral("share")) + QStringLiteral(":/usr/local/share:/usr/share"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    }

    QString output(const QString& program, const QStringList& arguments) const
    {
        const Ran ran = run(program, arguments, environment, 10000);
        return ran.succeeded() ? ran.output.trimmed() : QString();
    }

    // The visible windows of the class "Versetide".
    QStringList windows() const
    {
        return output(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                       QStringLiteral("^Versetide$")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString property(const QString& window, const QStringList& arguments) const
    {
        return output(QStringLiteral("xprop"), QStringList{QStringLiteral("-id"), window} + arguments);
    }

    // The program inherits the launcher's output: a file, which outlives
    // the launcher, unlike a pipe.
    QString log() const { return home.path() + QStringLiteral("/launched.log"); }

    void launch(const QString& entry) const
    {
        QProcess gio;
        gio.setProcessEnvironment(environment);
        gio.setProcessChannelMode(QProcess::MergedChannels);
        gio.setStandardOutputFile(log(), QIODevice::Append);
        gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), entry});
        ASSERT_TRUE(gio.waitForFinished(10000));
        ASSERT_EQ(gio.exitCode(), 0) << launched().toStdString();
    }

    QString launched() const
    {
        QFile file(log());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    void screenshot(const QString& name) const
    {
        const QString folder = QStringLiteral(VT_BINARY_DIR "/install-screenshots");
        QDir().mkpath(folder);
        output(QStringLiteral("import"),
               {QStringLiteral("-window"), QStringLiteral("root"),
                folder + QLatin1Char('/') + name + QStringLiteral(".png")});
    }

    // The sizes of the window's icons (_NET_WM_ICON), each checked for the
    // brand's blue at its tile's upper middle; empty when any is not whole.
    QList<QSize> icons(const QString& window) const
    {
        const QString text = property(window,
                                      {QStringLiteral("-notype"), QStringLiteral("-len"), QStringLiteral("100000000"),
                                       QStringLiteral("-f"), QStringLiteral("_NET_WM_ICON"), QStringLiteral("32c"),
                                       QStringLiteral("=$0+"), QStringLiteral("_NET_WM_ICON")});
        const QStringList values = text.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        QList<QSize> out;
        for (qsizetype at = 0; at + 2 <= values.size();) {
            const int width = values[at].trimmed().toInt();
            const int height = values[at + 1].trimmed().toInt();
            const qsizetype pixels = qsizetype(width) * height;
            if (width <= 0 || height <= 0 || at + 2 + pixels > values.size()) {
                return {};
            }
            const QRgb probe = values[at + 2 + qsizetype(height / 8 + 1) * width + width / 2].trimmed().toUInt();
            if (qAlpha(probe) != 255 || qBlue(probe) < qRed(probe) + 60) {
                ADD_FAILURE() << "icon " << width << " x " << height << " is not the brand's";
            }
            out.append(QSize(width, height));
            at += 2 + pixels;
        }
        return out;
    }

    // Every window says who it is; the application's process, for ending it.
    qint64 checkWindows(const QStringList& shown) const
    {
        qint64 pid = 0;
        for (const QString& window : shown) {
            SCOPED_TRACE(
                QString(window + QLatin1Char(' ') + property(window, {QStringLiteral("WM_NAME")})).toStdString());
            EXPECT_EQ(property(window, {QStringLiteral("WM_CLASS")}),
                      QStringLiteral("WM_CLASS(STRING) = \"versetide\", \"Versetide\""));
            // Every icon it offers is whole and shows the brand's blue.
            const QList<QSize> sizes = icons(window);
            EXPECT_FALSE(sizes.isEmpty());
            EXPECT_EQ(
                sizes,
                (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
            const QString owner = property(window, {QStringLiteral("_NET_WM_PID")});
            pid = owner.section(QStringLiteral(" = "), 1).toLongLong();
        }
        return pid;
    }

    void end(qint64 pid) const
    {
        ASSERT_GT(pid, 0);
        ::kill(pid_t(pid), SIGTERM);
        EXPECT_TRUE(pumpUntil([&] { return windows().isEmpty(); }, 10000));
    }
};

} // namespace

TEST(InstalledDesktopTest, StartsFromItsEntryAndItsWindowsCarryTheClassAndIcon)
{
    if (const QString missing = XDisplay::missingProgram(programs); !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    }
    Desktop desktop;
    ASSERT_NO_FATAL_FAILURE(desktop.start());
    const QString installed = desktop.tree.path(QStringLiteral("share/applications/") + entryName);

    // The entry as installed: the player shows.
    ASSERT_NO_FATAL_FAILURE(desktop.launch(installed));
    QStringList shown;
    ASSERT_TRUE(pumpUntil([&] { return !(shown = desktop.windows()).isEmpty(); }, 20000))
        << "the player shows: " << desktop.launched().toStdString();
    ASSERT_NO_FATAL_FAILURE(desktop.end(desktop.checkWindows(shown)));

    // The same entry starting the demonstration song with the settings open
    // on the About page: both windows say who they are.
    QFile source(installed);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray entry =
        source.readAll().replace("\nExec=versetide\n", "\nExec=versetide --preview --settings-page=about\n");
    const QString preview = desktop.home.path() + QStringLiteral("/data/applications/") + entryName;
    QDir().mkpath(QFileInfo(preview).path());
    QFile written(preview);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(entry);
    written.close();
    ASSERT_NO_FATAL_FAILURE(desktop.launch(preview));
    ASSERT_TRUE(pumpUntil([&] { return (shown = desktop.windows()).size() == 2; }, 20000))
        << "the player and the settings show: " << desktop.launched().toStdString();
    const qint64 pid = desktop.checkWindows(shown);
    // The settings to the side, so the pictures show the player too.
    for (const QString& window : shown) {
        if (desktop.property(window, {QStringLiteral("WM_NAME")}).contains(QStringLiteral("Settings"))) {
            desktop.output(QStringLiteral("xdotool"),
                           {QStringLiteral("windowmove"), window, QStringLiteral("1000"), QStringLiteral("0")});
        }
    }
    pumpUntil([] { return false; }, 1000);
    desktop.screenshot(QStringLiteral("1-player-and-about"));
    // Openbox's window switcher shows the windows' icons.
    desktop.output(QStringLiteral("xdotool"),
                   {QStringLiteral("keydown"), QStringLiteral("alt"), QStringLiteral("key"), QStringLiteral("Tab")});
    pumpUntil([] { return false; }, 500);
    desktop.screenshot(QStringLiteral("2-window-switcher"));
    desktop.output(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("alt")});
    desktop.end(pid);
}
