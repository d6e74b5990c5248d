// The player as a person uses it: the real application on a private X
// display with openbox and the xcompmgr compositor, driven by xdotool and
// checked with xprop, xwininfo and screenshots taken with import.

#include "shell/PlayerContent.h"

#include "support/EventLoop.h"
#include "support/ViewShots.h"
#include "support/XDisplay.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::pumpUntil;
using vt::test::runProgram;
using vt::test::XDisplay;

namespace {

const QSize screen(1024, 768);
// The first frame: 640 x 440 at the top-left corner of a 900 x 620 frame
// centred on the screen.
const QRect defaultFrame(62, 74, 640, 440);

class PlayerDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        QStringList programs = {QStringLiteral("Xvfb"),   QStringLiteral("openbox"),  QStringLiteral("xdotool"),
                                QStringLiteral("xprop"),  QStringLiteral("xwininfo"), QStringLiteral("import"),
                                QStringLiteral("display")};
        if (!compositor.isEmpty()) {
            programs.append(compositor.constFirst());
        }
        const QString missing = XDisplay::missingProgram(programs);
        if (!missing.isEmpty()) {
            GTEST_SKIP() << missing.toStdString() << " is not installed";
        }
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(display.start()) << display.failure().toStdString();
        if (!compositor.isEmpty()) {
            ASSERT_TRUE(display.startCompositor(compositor.constFirst(), compositor.mid(1)))
                << display.failure().toStdString();
        }
    }
    void TearDown() override { stop(); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("DISPLAY"), display.name());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        e.insert(QStringLiteral("HOME"), home.path());
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        e.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("96"));
        e.remove(QStringLiteral("VT_REDUCE_MOTION"));
        e.remove(QStringLiteral("VT_REDUCE_TRANSPARENCY"));
        return e;
    }
    QString run(const QString& program, const QStringList& arguments) const
    {
        return runProgram(program, arguments, environment());
    }

    bool launch()
    {
        app.setProcessEnvironment(environment());
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(VT_BINARY_DIR) + QStringLiteral("/src/app/versetide"), {QStringLiteral("--preview")});
        if (!app.waitForStarted(5000)) {
            return false;
        }
        return pumpUntil([&] { return !window().isEmpty(); }, 20000);
    }
    void stop()
    {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(5000)) {
                app.kill();
                app.waitForFinished(3000);
            }
        }
    }

    // The player panel: the viewable window named "Versetide".
    QString window() const
    {
        const QStringList ids = run(QStringLiteral("xdotool"),
                                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--name"), QStringLiteral("^Versetide$")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return ids.isEmpty() ? QString() : ids.constFirst();
    }
    bool mapped(const QString& id) const
    {
        return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).contains(QStringLiteral("IsViewable"));
    }
    QRect frame(const QString& id) const
    {
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        const auto field = [&](const QString& name) {
            const int at = info.indexOf(name);
            return at < 0 ? -1 : info.mid(at + name.size()).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
        };
        return {field(QStringLiteral("Absolute upper-left X:")), field(QStringLiteral("Absolute upper-left Y:")),
                field(QStringLiteral("Width:")), field(QStringLiteral("Height:"))};
    }
    QString states(const QString& id) const
    {
        return run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")});
    }
    QString desktop(const QString& id) const
    {
        return run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_DESKTOP")})
            .section(QLatin1Char('='), 1)
            .trimmed();
    }
    QImage screenshot(const QString& name) const
    {
        const QString path = home.filePath(name + QStringLiteral(".png"));
        run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
        QImage image(path);
        test::saveViewShot(image, QStringLiteral("desktop-") + name);
        return image;
    }
    // The number of viewable windows of the application (the panel, menus).
    int shownWindows() const
    {
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(app.processId()), QStringLiteral(".*")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .size();
    }
    // Opens the actions menu with a right click at a point of the screen and
    // picks its item `index` (separators do not count) with the keyboard.
    bool pick(QPoint at, int index)
    {
        const int before = shownWindows();
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QStringLiteral("3")});
        if (!pumpUntil([&] { return shownWindows() > before; }, 5000)) {
            return false;
        }
        QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")};
        for (int i = 0; i <= index; ++i) {
            keys.append(QStringLiteral("Down"));
        }
        keys.append(QStringLiteral("Return"));
        run(QStringLiteral("xdotool"), keys);
        return pumpUntil([&] { return shownWindows() <= before; }, 5000);
    }
    void drag(QPoint from, QPoint by)
    {
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
             QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 10; ++step) {
            const QPoint to = from + by * step / 10;
            run(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
        }
        run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
    }
    static bool near(QColor a, QColor b, int tolerance = 24)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    }

    // Settings written before the launch, as "key=value" lines.
    void writeSettings(const QStringList& lines)
    {
        QDir().mkpath(home.filePath(QStringLiteral("config/Versetide")));
        QFile file(home.filePath(QStringLiteral("config/Versetide/Versetide.conf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\n" + lines.join(QLatin1Char('\n')).toUtf8() + "\n");
    }

    // The compositing manager and its arguments; none when empty.
    QStringList compositor = {QStringLiteral("xcompmgr")};
    QTemporaryDir home;
    XDisplay display{screen};
    QProcess app;
};

} // namespace

TEST_F(PlayerDesktopTest, ThePlayerOnScreenAsAPersonUsesIt)
{
    ASSERT_TRUE(launch()) << app.readAll().toStdString();
    const QString id = window();

    // The preview's song in the default frame, above others on every desktop.
    ASSERT_TRUE(pumpUntil([&] { return frame(id) == defaultFrame; }, 10000)) << frame(id).x() << "," << frame(id).y();
    EXPECT_TRUE(pumpUntil([&] { return states(id).contains(QStringLiteral("_NET_WM_STATE_ABOVE")); }))
        << states(id).toStdString();
    // Shown in the tray and the taskbar ("both"), the panel is the taskbar entry.
    EXPECT_FALSE(states(id).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));
    EXPECT_TRUE(states(id).contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")));
    EXPECT_EQ(desktop(id), QStringLiteral("4294967295"));
    QThread::msleep(500); // the first frames
    const QString active = run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed();
    EXPECT_NE(active, id) << "the panel shows without taking the focus";
    const QImage first = screenshot(QStringLiteral("preview"));
    const QColor root = first.pixelColor(5, 5);
    EXPECT_EQ(first.pixelColor(defaultFrame.topLeft() + QPoint(1, 1)), root)
        << "the rounded corner shows what lies behind";
    EXPECT_NE(first.pixelColor(defaultFrame.center()), root);

    // Unpinned: neither above nor on every desktop; pinned again.
    const QPoint inside = defaultFrame.topLeft() + QPoint(560, 400);
    ASSERT_TRUE(pick(inside, 3));
    EXPECT_TRUE(pumpUntil([&] { return !states(id).contains(QStringLiteral("_NET_WM_STATE_ABOVE")); }))
        << states(id).toStdString();
    EXPECT_TRUE(pumpUntil([&] { return desktop(id) == QLatin1String("0"); })) << desktop(id).toStdString();
    ASSERT_TRUE(pick(inside, 3));
    EXPECT_TRUE(pumpUntil([&] { return states(id).contains(QStringLiteral("_NET_WM_STATE_ABOVE")); }));
    EXPECT_TRUE(pumpUntil([&] { return desktop(id) == QLatin1String("4294967295"); }));

    // "Hide lyrics": the artwork alone, centred where the lyrics were.
    const QPoint column = defaultFrame.topLeft() + QPoint(330, 155);
    EXPECT_FALSE(near(first.pixelColor(column), QColor(0, 111, 255)));
    ASSERT_TRUE(pick(inside, 5));
    QImage hidden;
    EXPECT_TRUE(pumpUntil(
        [&] {
            hidden = screenshot(QStringLiteral("lyrics-hidden"));
            return near(hidden.pixelColor(column), QColor(0, 111, 255));
        },
        5000))
        << "the artwork placeholder fills the middle";

    // "Enter full screen" fills the screen with square corners; leaving it
    // brings back the frame and the pin.
    ASSERT_TRUE(pick(inside, 6));
    EXPECT_TRUE(pumpUntil([&] { return frame(id) == QRect(QPoint(0, 0), screen); }, 5000));
    EXPECT_TRUE(states(id).contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")));
    EXPECT_FALSE(states(id).contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << "an ordinary window in full screen";
    QThread::msleep(400);
    const QImage full = screenshot(QStringLiteral("full-screen"));
    EXPECT_NE(full.pixelColor(1, 1), root) << "square corners";
    ASSERT_TRUE(pick(QPoint(900, 700), 6));
    EXPECT_TRUE(pumpUntil([&] { return frame(id) == defaultFrame; }, 5000));
    EXPECT_TRUE(pumpUntil([&] { return states(id).contains(QStringLiteral("_NET_WM_STATE_ABOVE")); }))
        << "the pin comes back";

    // A corner drag into the artwork-only state ends square, the top-left in place.
    // Grabbed on the curve: the window's shape cuts the very corner away.
    drag(defaultFrame.bottomRight() - QPoint(10, 10), QPoint(-360, -40));
    EXPECT_TRUE(pumpUntil([&] { return frame(id) == QRect(defaultFrame.topLeft(), QSize(280, 280)); }, 5000))
        << frame(id).width() << "x" << frame(id).height();
    QThread::msleep(300);
    screenshot(QStringLiteral("square"));

    // "Hide widget" hides the panel; the application keeps running.
    ASSERT_TRUE(pick(defaultFrame.topLeft() + QPoint(140, 60), 8));
    EXPECT_TRUE(pumpUntil([&] { return !mapped(id); }, 5000));
    QThread::msleep(500);
    EXPECT_EQ(app.state(), QProcess::Running);

    // A restart restores the frame.
    stop();
    ASSERT_TRUE(launch()) << app.readAll().toStdString();
    const QString again = window();
    EXPECT_TRUE(pumpUntil([&] { return frame(again) == QRect(defaultFrame.topLeft(), QSize(280, 280)); }, 10000))
        << frame(again).x() << "," << frame(again).y() << " " << frame(again).width() << "x" << frame(again).height();
}

TEST_F(PlayerDesktopTest, HelpTextsShowOverThePanelThatTookNoFocus)
{
    ASSERT_TRUE(launch()) << app.readAll().toStdString();
    const QString id = window();
    ASSERT_TRUE(pumpUntil([&] { return frame(id) == defaultFrame; }, 10000));
    QThread::msleep(500);
    ASSERT_NE(run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed(), id);

    // Resting over the playback bar, under the artwork.
    const int before = shownWindows();
    const QPoint bar = defaultFrame.topLeft() + QPoint(157, 344);
    for (const QPoint& at : {bar - QPoint(4, 0), bar}) {
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    }
    EXPECT_TRUE(pumpUntil([&] { return shownWindows() > before; }, 5000)) << "the bar's help text shows";
    screenshot(QStringLiteral("help-text"));
}

// A desktop whose panel holds the top 28 pixels, drawn by a compositor with
// shadows: the work area is smaller than the screen.
class PlayerUnderTopPanelTest : public PlayerDesktopTest {
protected:
    void SetUp() override
    {
        compositor = {QStringLiteral("xcompmgr"), QStringLiteral("-c")};
        PlayerDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (const QString missing = XDisplay::missingProgram({QStringLiteral("trayer")}); !missing.isEmpty()) {
            GTEST_SKIP() << "trayer is not installed";
        }
        tray.setProcessEnvironment(environment());
        tray.setStandardOutputFile(QProcess::nullDevice());
        tray.setStandardErrorFile(QProcess::nullDevice());
        // On a loaded machine the window manager now and then misses the
        // panel's strut when the panel maps while the compositor starts; a
        // panel started again is seen.
        const QRect below(0, 28, screen.width(), screen.height() - 28);
        for (int attempt = 0; attempt < 3 && workArea() != below; ++attempt) {
            if (tray.state() != QProcess::NotRunning) {
                tray.kill();
                tray.waitForFinished(3000);
            }
            tray.start(QStringLiteral("trayer"),
                       {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                        QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                        QStringLiteral("--height"), QStringLiteral("28"), QStringLiteral("--SetDockType"),
                        QStringLiteral("true"), QStringLiteral("--SetPartialStrut"), QStringLiteral("true")});
            ASSERT_TRUE(tray.waitForStarted(5000));
            pumpUntil([&] { return workArea() == below; }, 5000);
        }
        ASSERT_EQ(workArea(), below)
            << run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}).toStdString();
    }
    void TearDown() override
    {
        PlayerDesktopTest::TearDown();
        tray.terminate();
        if (!tray.waitForFinished(3000)) {
            tray.kill();
            tray.waitForFinished(3000);
        }
    }
    QRect workArea() const
    {
        const QStringList values =
            run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")})
                .section(QLatin1Char('='), 1)
                .split(QLatin1Char(','));
        if (values.size() < 4) {
            return {};
        }
        return {values[0].toInt(), values[1].toInt(), values[2].toInt(), values[3].toInt()};
    }

    QProcess tray;
};

TEST_F(PlayerUnderTopPanelTest, LeavingFullScreenBringsBackTheFrame)
{
    if (IsSkipped()) {
        return;
    }
    ASSERT_TRUE(launch()) << app.readAll().toStdString();
    const QString id = window();
    // The first frame, centred in the work area under the panel.
    const QRect before(62, 88, 640, 440);
    ASSERT_TRUE(pumpUntil([&] { return frame(id) == before; }, 10000)) << frame(id).x() << "," << frame(id).y();
    QThread::msleep(500);

    const QPoint inside = before.topLeft() + QPoint(560, 400);
    // With the lyrics shown, "Lyric size" comes before "Enter full screen".
    ASSERT_TRUE(pick(inside, 7));
    ASSERT_TRUE(pumpUntil([&] { return frame(id) == QRect(QPoint(0, 0), screen); }, 5000));
    QThread::msleep(400);

    // Every frame the window takes on the way back: the one it had, once.
    ASSERT_TRUE(pick(QPoint(900, 700), 7));
    QList<QRect> frames;
    pumpUntil(
        [&] {
            const QRect now = frame(id);
            if (frames.isEmpty() || frames.constLast() != now) {
                frames.append(now);
            }
            return false;
        },
        1500);
    QStringList seen;
    for (const QRect& f : frames) {
        seen.append(QStringLiteral("%1,%2 %3x%4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()));
    }
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames.constLast(), before) << seen.join(QStringLiteral(" > ")).toStdString();
    EXPECT_LE(frames.size(), 2) << "one move, from the screen to the frame: "
                                << seen.join(QStringLiteral(" > ")).toStdString();
    EXPECT_FALSE(states(id).contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")));
}

// A compositor that draws shadows and follows window shapes (picom: xcompmgr
// draws its shadow under the whole rectangle of a translucent window).
class PlayerUnderShadowsTest : public PlayerDesktopTest {
protected:
    void SetUp() override
    {
        compositor = {QStringLiteral("picom"),    QStringLiteral("--backend"), QStringLiteral("xrender"),
                      QStringLiteral("--shadow"), QStringLiteral("--config"),  QStringLiteral("/dev/null")};
        PlayerDesktopTest::SetUp();
    }
};

// The shadow hugs the rounded corners instead of squaring them off, and a
// press in a corner outside the curve reaches what lies behind.
TEST_F(PlayerUnderShadowsTest, ShadowAndPointerFollowTheRoundedCorners)
{
    if (IsSkipped()) {
        return;
    }
    ASSERT_TRUE(launch()) << app.readAll().toStdString();
    const QString id = window();
    ASSERT_TRUE(pumpUntil([&] { return frame(id) == defaultFrame; }, 10000)) << frame(id).x() << "," << frame(id).y();
    QThread::msleep(500);
    const QImage shot = screenshot(QStringLiteral("shadowed-corners"));
    const QColor desktop = shot.pixelColor(screen.width() - 5, screen.height() - 5);
    // Three pixels out from the bottom edge, and from the bottom-right curve.
    const QColor belowEdge = shot.pixelColor(defaultFrame.center().x(), defaultFrame.bottom() + 3);
    const double r = PlayerContent::cornerRadius;
    const QPointF centre = QPointF(defaultFrame.bottomRight() + QPoint(1, 1)) - QPointF(r, r);
    const QColor offCurve = shot.pixelColor((centre + QPointF(r + 3, r + 3) / std::sqrt(2.0)).toPoint());
    ASSERT_LT(belowEdge.lightness(), desktop.lightness()) << "the compositor draws a shadow";
    EXPECT_EQ(offCurve.red(), offCurve.blue()) << "the shadow shows, not the window";
    EXPECT_LT(offCurve.lightness(), desktop.lightness() - (desktop.lightness() - belowEdge.lightness()) / 3)
        << "the shadow follows the curve into the corner";

    const auto windowUnder = [&](QPoint p) {
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                    QStringLiteral("getmouselocation")})
            .section(QStringLiteral("window:"), 1)
            .trimmed();
    };
    // The server names the window manager's frame around the panel.
    const QString panel = windowUnder(defaultFrame.center());
    EXPECT_NE(windowUnder(defaultFrame.topLeft() + QPoint(2, 2)), panel) << "a press in the corner reaches the desktop";
    EXPECT_EQ(windowUnder(defaultFrame.topLeft() + QPoint(12, 12)), panel) << "on the curve it is the panel's";
}

class PlayerWithoutCompositorTest : public PlayerDesktopTest {
protected:
    void SetUp() override
    {
        compositor = {};
        PlayerDesktopTest::SetUp();
    }
};

TEST_F(PlayerWithoutCompositorTest, GlassIsSolidOnyxAndTheCornersAreCut)
{
    if (IsSkipped()) {
        return;
    }
    // A coloured desktop: a black corner would not pass for it.
    const QString backdrop = home.filePath(QStringLiteral("backdrop.png"));
    QImage tile(16, 16, QImage::Format_RGB32);
    tile.fill(QColor(51, 102, 170));
    ASSERT_TRUE(tile.save(backdrop));
    run(QStringLiteral("display"), {QStringLiteral("-window"), QStringLiteral("root"), backdrop});
    writeSettings({QStringLiteral("widgetBackground=glass")});
    ASSERT_TRUE(launch()) << app.readAll().toStdString();
    const QString id = window();
    ASSERT_TRUE(pumpUntil([&] { return frame(id) == defaultFrame; }, 10000));
    QThread::msleep(500);
    const QImage shot = screenshot(QStringLiteral("no-compositor-glass"));
    const QColor root = shot.pixelColor(5, 5);
    ASSERT_EQ(root, QColor(51, 102, 170));
    EXPECT_EQ(shot.pixelColor(defaultFrame.topLeft() + QPoint(1, 1)), root) << "the window's shape cuts the corner";
    EXPECT_EQ(shot.pixelColor(defaultFrame.bottomRight() - QPoint(1, 1)), root);
    EXPECT_TRUE(near(shot.pixelColor(defaultFrame.topLeft() + QPoint(320, 8)), QColor(17, 17, 17), 6))
        << "solid onyx where nothing can show through";
}
