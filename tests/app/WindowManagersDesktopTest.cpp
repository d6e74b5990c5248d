// The player and the settings' bubbles under the window managers people
// run beside openbox: the tiling i3, which floats only the windows it is
// told to, and openbox with tint2's taskbar, which lists every window that
// does not ask to be left out. Screenshots of each for a person to look at.

#include "SettingsBubbles.h"

#include "support/EventLoop.h"
#include "support/ImageDifference.h"
#include "support/XDisplay.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::bubbleOpeners;
using test::launchPlayer;
using test::openSettings;
using test::overrideRedirect;
using test::shownGeometry;

// Tells the two kinds of case apart. runOutside hands this name to XDisplay::runInside; the outer
// cases skip when the variable is set, the inner ones when it is not.
const char* insideVariable = "VT_WINDOW_MANAGERS_INSIDE_X";

QString shotsFolder()
{
    return QStringLiteral(VT_BINARY_DIR) + QStringLiteral("/window-manager-screenshots");
}

// Waits 300 ms so that pending painting reaches the screen, then has ImageMagick's import capture
// the root window, which takes in the bubbles and the taskbar too. The picture is read back from
// the file, so a file that cannot be read gives a null QImage.
QImage shoot(const QString& name)
{
    QTest::qWait(300);
    const QString path = shotsFolder() + u'/' + name + QStringLiteral(".png");
    test::runProgram(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return QImage(path);
}

// The X window id in decimal, the form that i3Node parses and taskbarWindows returns, so ids can
// be compared as strings. The widget needs its native window by now: before that windowHandle() is
// null.
QString idOf(const QWidget& widget)
{
    return QString::number(widget.windowHandle()->winId());
}

// The node of i3's layout tree that holds the window; empty when i3 does
// not manage it.
QJsonObject i3Node(const QJsonObject& node, qulonglong window)
{
    // JSON numbers arrive as doubles, which hold a 32-bit X id exactly. A container without a
    // window reads as 0 here, so the id looked for must not be 0.
    if (qulonglong(node.value(QStringLiteral("window")).toDouble()) == window) {
        return node;
    }
    // i3 keeps floating windows in a list apart from the tiled children. A search of "nodes" alone
    // would never reach the floating player.
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(QString::fromLatin1(children)).toArray()) {
            if (const QJsonObject found = i3Node(child.toObject(), window); !found.isEmpty()) {
                return found;
            }
        }
    }
    return {};
}

// Fetches the whole tree again on each call, so a caller can poll it while i3 is still
// rearranging. A reply that does not parse gives an empty node, just like a window i3 does not
// manage.
QJsonObject i3Node(const QString& id)
{
    const QString tree = test::runProgram(QStringLiteral("i3-msg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    return i3Node(QJsonDocument::fromJson(tree.toUtf8()).object(), id.toULongLong());
}

// An empty node gives a rectangle of zeros, so a comparison inside a polling loop simply fails
// until the window turns up.
QRect rectOf(const QJsonObject& node)
{
    const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
    return {rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
            rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt()};
}

// The windows a taskbar gives a button, read as tint2 reads them: the
// window manager's list of clients, less those whose state leaves them out
// of taskbars or whose type is no application window.
QStringList taskbarWindows()
{
    const QString list =
        test::runProgram(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")});
    QStringList ids;
    // xprop prints the ids after a single '#', separated by commas: "window id # 0x1400007,
    // 0x1600003" becomes 20971527 and 23068675. Without the property there is no '#', the section
    // is empty and the loop does not run.
    for (const QString& hex : list.section(u'#', 1).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const QString id = QString::number(hex.trimmed().toULongLong(&ok, 16));
        const QString state = test::runProgram(
            QStringLiteral("xprop"),
            {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE"), QStringLiteral("_NET_WM_WINDOW_TYPE")});
        // Both properties come from one xprop call, so one text is searched for either reason. The
        // closing \b keeps a longer type name that merely begins with one of these words from
        // matching.
        const bool leftOut = state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))
            || state.contains(
                QRegularExpression(QStringLiteral("_NET_WM_WINDOW_TYPE_(DOCK|DESKTOP|TOOLBAR|MENU|SPLASH)\\b")));
        if (ok && !leftOut) {
            ids.append(id);
        }
    }
    return ids;
}

// Skips when a program is missing, then starts the display and, if wanted, the taskbar, and runs
// the inner case there. GTEST_SKIP and ASSERT_TRUE return from this helper only, so code after a
// call would still run; both callers have the call as their last statement.
void runOutside(const char* inner, test::XDisplay::WindowManager manager, const QStringList& programs, bool taskbar)
{
    const QString missing = test::XDisplay::missingProgram(programs);
    if (!missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    }
    test::XDisplay display(QSize(1280, 900), manager);
    ASSERT_TRUE(display.start()) << display.failure().toStdString();
    if (taskbar) {
        ASSERT_TRUE(display.startTaskbar()) << display.failure().toStdString();
    }
    // The inner case writes its screenshots here, and import does not create a missing folder.
    QDir().mkpath(shotsFolder());
    const auto result = display.runInside(QString::fromLatin1(inner), QString::fromLatin1(insideVariable));
    ASSERT_TRUE(result.passed()) << result.output.toStdString();
}

// The platform counts as well as the variable: on a plugin other than xcb, winId() would name no X
// window for xprop or i3 to look up.
bool inside()
{
    return qEnvironmentVariableIsSet(insideVariable) && QGuiApplication::platformName() == QLatin1String("xcb");
}

TEST(WindowManagersDesktopTest, UnderI3ThePlayerAndItsBubblesFloatAtTheirOwnPlace)
{
    // The inner case runs with this variable set. Skipping on it keeps a run inside the display
    // from starting another display of its own.
    if (qEnvironmentVariableIsSet(insideVariable)) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    runOutside("WindowManagersDesktopTest.I3InsideX", test::XDisplay::WindowManager::i3,
               {QStringLiteral("Xvfb"), QStringLiteral("i3"), QStringLiteral("i3-msg"), QStringLiteral("xdotool"),
                QStringLiteral("xprop"), QStringLiteral("xwininfo"), QStringLiteral("import")},
               false);
}

TEST(WindowManagersDesktopTest, I3InsideX)
{
    if (!inside()) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    test::PreviewSettingsApp preview;
    PlayerOverlayPanel* panel = launchPlayer(preview);
    ASSERT_NE(panel, nullptr) << "the player shows";
    const QString panelID = idOf(*panel);
    // Read before the move, so the later comparisons with i3's rectangle also fail if the window
    // manager has resized the player.
    const QSize own = panel->size();

    // Floating at its own size, and where it asks to be.
    ASSERT_TRUE(test::pumpUntil([&] { return !i3Node(panelID).isEmpty(); }, 5000)) << "i3 manages the player";
    // i3 says "auto_on" when it chose floating by itself from the window's properties and
    // "user_on" when a command or rule did. The tiled counterparts end in "_off".
    const QString floating = i3Node(panelID).value(QStringLiteral("floating")).toString();
    EXPECT_TRUE(floating == QLatin1String("auto_on") || floating == QLatin1String("user_on")) << floating.toStdString();
    const QRect asked(QPoint(900, 560), own);
    panel->move(asked.topLeft());
    // The move is only a request to the X server and i3 answers in its own time, so the tree is
    // polled for up to five seconds. The size has to match along with the place.
    EXPECT_TRUE(test::pumpUntil([&] { return rectOf(i3Node(panelID)) == asked; }, 5000))
        << "i3 has it at " << rectOf(i3Node(panelID)).x() << "," << rectOf(i3Node(panelID)).y() << " "
        << rectOf(i3Node(panelID)).width() << "x" << rectOf(i3Node(panelID)).height();
    EXPECT_EQ(shownGeometry(panelID), asked);

    // The settings window may tile; its bubbles float beside their opener.
    PlayerSettings* settings = openSettings(preview);
    ASSERT_NE(settings, nullptr) << "the settings window shows, focused";
    QTest::qWait(500);
    for (const test::BubbleOpener& o : bubbleOpeners) {
        QAbstractButton* opener = o.find(settings);
        ASSERT_NE(opener, nullptr) << o.name;
        ASSERT_TRUE(test::bringIntoView(settings, opener)) << o.name;
        // Taken after the scrolling, which moves the opener on the screen. If the player covered
        // its middle, a pointer there would meet the player instead.
        const QRect at(opener->mapToGlobal(QPoint(0, 0)), opener->size());
        ASSERT_FALSE(panel->frameGeometry().contains(at.center())) << o.name << ": the player leaves the opener free";

        // A QPointer becomes null if the bubble is deleted on closing, so the checks below ask for
        // the pointer before they ask for visibility.
        const QPointer<SettingsPopover> popover = test::openBubble(opener, test::click);
        ASSERT_TRUE(popover) << o.name;
        const QString bubbleID = idOf(*popover);
        // Give the window manager its time to place, frame or focus it.
        QTest::qWait(1500);
        ASSERT_TRUE(popover && popover->isVisible()) << o.name << ": the bubble stays open";
        EXPECT_TRUE(settings->isActiveWindow()) << o.name << ": the settings window keeps the focus";
        // Here an empty node is the wanted result: i3's tree holds only windows it manages. For
        // the player above, the same emptiness means failure.
        EXPECT_TRUE(i3Node(bubbleID).isEmpty()) << o.name << ": i3 neither tiles nor frames it";
        const QRect bubble = shownGeometry(bubbleID);
        EXPECT_EQ(bubble, popover->geometry()) << o.name;
        const QRect content = shownGeometry(idOf(*settings));
        EXPECT_EQ(content.topLeft(), settings->geometry().topLeft()) << o.name << ": Qt knows where the settings are";
        EXPECT_TRUE(test::besideOpener(bubble, *opener)) << o.name;
        const QImage shot = shoot(QStringLiteral("i3-") + QString::fromLatin1(o.name));
        // grab() renders the bubble by itself, whatever may cover it on the screen, and so serves
        // as the reference for the screenshot at the bubble's corner. The limit leaves less than
        // 5% for what differs.
        EXPECT_GT(test::shownShare(shot, popover->grab().toImage(), bubble.topLeft()), 0.95)
            << o.name << ": the bubble shows in front";

        // Closed by the person only.
        ASSERT_TRUE(test::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        EXPECT_TRUE(test::pumpUntil([&] { return !popover || !popover->isVisible(); }, 5000)) << o.name;
    }
    // Asked again after all the bubbles have come and gone: opening them must neither have tiled
    // the player nor moved it from the place it was given.
    const QString floatingAfter = i3Node(panelID).value(QStringLiteral("floating")).toString();
    EXPECT_TRUE(floatingAfter.endsWith(QLatin1String("_on"))) << floatingAfter.toStdString();
    EXPECT_EQ(rectOf(i3Node(panelID)), asked);
}

TEST(WindowManagersDesktopTest, UnderOpenboxWithTint2BubblesGetNoTaskbarButton)
{
    if (qEnvironmentVariableIsSet(insideVariable)) {
        GTEST_SKIP() << "the inner case runs instead";
    }
    runOutside("WindowManagersDesktopTest.Tint2InsideX", test::XDisplay::WindowManager::openbox,
               {QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("tint2"), QStringLiteral("xdotool"),
                QStringLiteral("xprop"), QStringLiteral("xwininfo"), QStringLiteral("import")},
               true);
}

TEST(WindowManagersDesktopTest, Tint2InsideX)
{
    if (!inside()) {
        GTEST_SKIP() << "runs on the display its outer case starts";
    }
    test::PreviewSettingsApp preview;
    PlayerOverlayPanel* panel = launchPlayer(preview);
    ASSERT_NE(panel, nullptr) << "the player shows";
    // Clear of the taskbar along the bottom edge.
    panel->move(880, 60);
    PlayerSettings* settings = openSettings(preview);
    ASSERT_NE(settings, nullptr) << "the settings window shows, focused";
    const QString settingsID = idOf(*settings);
    // The settings window must be listed before the loop takes its first list. Were it added
    // later, the lists before and after a bubble would differ through no doing of the bubble.
    ASSERT_TRUE(test::pumpUntil([&] { return taskbarWindows().contains(settingsID); }, 5000));
    QTest::qWait(500);
    // tint2's taskbar along the bottom edge, short of its clock, which may tick.
    const QRect taskbar(0, 870, 860, 30);

    for (const test::BubbleOpener& o : bubbleOpeners) {
        QAbstractButton* opener = o.find(settings);
        ASSERT_NE(opener, nullptr) << o.name;
        settings->scrollArea()->ensureWidgetVisible(opener, 0, 200);
        // Taken after scrolling and before the click, so that the opening of the bubble is what
        // lies between this picture and the later one.
        const QImage before = shoot(QStringLiteral("tint2-") + QString::fromLatin1(o.name) + QStringLiteral("-closed"));
        const QStringList listedBefore = taskbarWindows();

        const QPointer<SettingsPopover> popover = test::openBubble(opener, test::click);
        ASSERT_TRUE(popover) << o.name;
        const QString bubbleID = idOf(*popover);
        QTest::qWait(1000);
        ASSERT_TRUE(popover && popover->isVisible()) << o.name;
        // Read as taskbars, pagers and window switchers read it.
        EXPECT_EQ(taskbarWindows().join(u' ').toStdString(), listedBefore.join(u' ').toStdString()) << o.name;
        // An X11 window manager leaves override-redirect windows alone, so they do not enter the
        // client list that taskbarWindows reads.
        EXPECT_TRUE(overrideRedirect(bubbleID)) << o.name << ": no window manager lists it";
        const QString properties =
            test::runProgram(QStringLiteral("xprop"),
                             {QStringLiteral("-id"), bubbleID, QStringLiteral("WM_TRANSIENT_FOR"),
                              QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("_NET_WM_STATE")});
        // xprop prints ids in lower-case hexadecimal while settingsID is decimal: 20971527 has to
        // be looked for as 0x1400007.
        const QString transientFor = QStringLiteral("window id # 0x") + QString::number(settingsID.toULongLong(), 16);
        EXPECT_TRUE(properties.contains(transientFor))
            << o.name << ": transient for the settings window: " << properties.toStdString();
        // A window may name several types in order of preference, so finding the tooltip type does
        // not rule out the utility type. That one is checked by itself.
        EXPECT_TRUE(properties.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_TOOLTIP"))) << properties.toStdString();
        EXPECT_FALSE(properties.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY"))) << properties.toStdString();
        EXPECT_TRUE(properties.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))) << properties.toStdString();
        EXPECT_TRUE(properties.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER"))) << properties.toStdString();
        // And tint2 draws no more buttons than before.
        const QImage after = shoot(QStringLiteral("tint2-") + QString::fromLatin1(o.name));
        ASSERT_FALSE(before.isNull() || after.isNull()) << o.name;
        // The strip is the last 30 rows of the 900-pixel-high display, 870 to 899, and its first
        // 860 columns. With a limit of 0, a single changed pixel there fails the case.
        EXPECT_EQ(test::largestDifference(before.copy(taskbar), after.copy(taskbar)), 0)
            << o.name << ": tint2's taskbar is unchanged";

        ASSERT_TRUE(test::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        // The bubble must be gone before the next round, whose first picture and window list stand
        // for the state without one.
        EXPECT_TRUE(test::pumpUntil([&] { return !popover || !popover->isVisible(); }, 5000)) << o.name;
    }
}

} // namespace
} // namespace vt
