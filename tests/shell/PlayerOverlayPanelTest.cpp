/*
 * Drives a real player panel over a model with its own temporary store and manual clock, and
 * checks how its frame is read, restored, saved and resized. A test first stores a frame text
 * under the shared key where it needs one, then makes the panel and calls adopt(), which applies
 * the stored or default frame and shows the window. Grip drags are synthetic mouse events sent to
 * the child widget under a point, so they take effect before the next check, while saving after
 * moves and the end of a window manager's resize are waited for by pumping events. Without a song
 * the final size is squared; with the preview song or with Alt held it is not.
 */
#include "shell/PlayerOverlayPanel.h"

#include "model/PlayerModel.h"
#include "shell/NativePlayerGlass.h"
#include "shell/PlayerContent.h"
#include "shell/PlayerWindowGeometry.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/TempDefaults.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::pumpUntil;

namespace {

// The store key under which the panel keeps its frame. Tests write it to plant a saved frame and
// read it to see what was saved.
const QString key = QString::fromLatin1(PlayerOverlayPanel::autosaveName);

// A model without a song: every size up to 440 shows the artwork alone.
struct PanelRig {
    // The order of these members matters: the model is built from the store and the clock, so both
    // come before it, and the panel comes last so that it is destroyed before the model and the
    // store it was given.
    test::ManualClock clock;
    test::TempDefaults temp;
    PlayerModel model{PlayerServices{}, temp.defaults(), clock};
    std::unique_ptr<PlayerOverlayPanel> panel;

    // Makes the panel but does not adopt it, so a test can still look at it before a frame is
    // applied. A saved frame has to be in the store before adopt() runs. A bare widget stands for
    // the content, which lets tests tell it from the grips.
    PlayerOverlayPanel& make()
    {
        panel = std::make_unique<PlayerOverlayPanel>(model, temp.defaults());
        panel->setContent(new QWidget);
        return *panel;
    }
    QRectF visible() const { return QRectF(QGuiApplication::primaryScreen()->availableGeometry()); }
};

// A press, drag and release on the grip at a point of the panel.
void dragGrip(PlayerOverlayPanel& panel, QPoint at, QPoint by, Qt::KeyboardModifiers modifiers = {})
{
    // The topmost child at the point, which is a grip near an edge and the content further in. A
    // failed ASSERT here returns from this helper alone; the calling test goes on to its own
    // checks.
    QWidget* grip = panel.childAt(at);
    ASSERT_NE(grip, nullptr);
    ASSERT_NE(grip, panel.content()) << "a grip lies over the content at the edge";
    const QPointF local = grip->mapFrom(&panel, QPointF(at));
    // Worked out once, before the press. The resize can move the grip under the pointer, but the
    // later events still lie exactly the drag distance from this point on the screen.
    const QPointF global = grip->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(grip, &press);
    // As Qt reports it, a move has no button of its own and lists the left one as held; the
    // release below names the left button and lists none as held.
    QMouseEvent move(QEvent::MouseMove, local + by, global + by, Qt::NoButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(grip, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + by, global + by, Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(grip, &release);
}

} // namespace

TEST(PlayerOverlayPanelTest, SavedFramesAreReadStrictly)
{
    // A frame text is x, y, width and height parted by spaces. Extra spaces, negative origins and
    // fractions are accepted.
    EXPECT_EQ(PlayerOverlayPanel::parseFrame(QStringLiteral("10 20 640 440")), QRectF(10, 20, 640, 440));
    EXPECT_EQ(PlayerOverlayPanel::parseFrame(QStringLiteral(" -5.5  7 220 220 ")), QRectF(-5.5, 7, 220, 220));
    EXPECT_EQ(PlayerOverlayPanel::parseFrame(QStringLiteral("-16777215 16777215 16777215 220")),
              QRectF(-16777215, 16777215, 16777215, 220))
        << "a frame in reach of a screen, however far";
    // Each text breaks one rule: the wrong count of numbers, a word, a value that is not finite, a
    // side under 220, commas as separators, or a number out of reach. The limit is sharp: 16777215
    // is read above, while 16777216 is refused both as an origin and as a size.
    for (const char* bad : {"", "10 20 640", "10 20 640 440 1", "a 20 640 440", "nan 20 640 440", "10 inf 640 440",
                            "10 20 219 440", "10 20 640 219.9", "10,20,640,440", "3e9 20 640 440", "10 -3e9 640 440",
                            "10 20 3e9 440", "10 20 640 1e300", "16777216 20 640 440", "10 20 640 16777216"}) {
        EXPECT_FALSE(PlayerOverlayPanel::parseFrame(QString::fromLatin1(bad))) << bad;
    }
    // The half pixel in the width shows that writing a frame and reading it back loses no
    // fraction.
    const QRectF frame(12, 34, 640.5, 441);
    EXPECT_EQ(PlayerOverlayPanel::parseFrame(PlayerOverlayPanel::frameText(frame)), frame);
}

TEST(PlayerOverlayPanelTest, AdoptionRestoresTheFrameOrTheDefault)
{
    {
        // Nothing is stored here, so adopt() falls back to the default frame, fitted to the screen
        // without keeping its centre. Each block has a rig of its own, so no saved frame leaks
        // into the next.
        PanelRig rig;
        auto& panel = rig.make();
        panel.adopt();
        EXPECT_EQ(rig.model.window(), &panel.playerWindow());
        const QRectF expected =
            PlayerWindowGeometry::constrained(PlayerOverlayPanel::defaultFrame(rig.visible()), rig.visible(), false);
        EXPECT_EQ(QRectF(panel.geometry()), expected);
        EXPECT_EQ(panel.size(), QSize(640, 440));
        EXPECT_TRUE(panel.isVisible()) << "adoption shows the panel";
        EXPECT_GE(panel.minimumWidth(), 220);
        EXPECT_GE(panel.minimumHeight(), 220);
    }
    {
        PanelRig rig;
        rig.temp->set(key, QStringLiteral("30 40 300 260"));
        auto& panel = rig.make();
        panel.adopt();
        EXPECT_EQ(panel.geometry(), QRect(30, 40, 300, 260));
    }
    {
        PanelRig rig;
        // The text is well formed, but 100 is below the 220 minimum, so parsing refuses it and the
        // default size of 640 by 440 is used.
        rig.temp->set(key, QStringLiteral("30 40 100 100"));
        auto& panel = rig.make();
        panel.adopt();
        EXPECT_EQ(panel.size(), QSize(640, 440)) << "a frame under the minimum counts as none";
    }
}

TEST(PlayerOverlayPanelTest, MovesAreSavedAfterAPauseAndOnHide)
{
    PanelRig rig;
    auto& panel = rig.make();
    panel.adopt();
    // Clears whatever adoption may have stored, so that the key's return shows a save made after
    // this point.
    rig.temp->remove(key);
    panel.move(50, 60);
    // No events have been pumped since the move, so a save that waits for a timer cannot have
    // happened yet.
    EXPECT_FALSE(rig.temp->contains(key)) << "saving waits for the moves to pause";
    EXPECT_TRUE(pumpUntil([&] { return rig.temp->contains(key); }, 3000));
    EXPECT_EQ(rig.temp->string(key), QStringLiteral("50 60 640 440"));

    panel.move(70, 80);
    // Hides before the pause after the move has passed. The check follows without pumping events,
    // so the save must be done within hide() itself.
    panel.hide();
    EXPECT_EQ(rig.temp->string(key), QStringLiteral("70 80 640 440")) << "hiding saves at once";
}

TEST(PlayerOverlayPanelTest, CornerGripResizesAndSnapsToASquareInTheArtworkOnlyState)
{
    PanelRig rig;
    rig.temp->set(key, QStringLiteral("40 50 300 300"));
    auto& panel = rig.make();
    panel.adopt();
    ASSERT_EQ(panel.geometry(), QRect(40, 50, 300, 300));

    bool sawResizing = false;
    // The drag begins and ends its resize inside dragGrip, so the state in between can be seen
    // only through the signal. The flag stays set once it has been true.
    QObject::connect(&rig.model, &PlayerModel::isResizingPlayerChanged,
                     [&] { sawResizing = sawResizing || rig.model.isResizingPlayer(); });
    // Three pixels in from the bottom-right corner. The drag gives 330 by 310; the width changed
    // by 30 and the height by 10, so the square takes 330.
    dragGrip(panel, QPoint(297, 297), QPoint(30, 10));
    EXPECT_TRUE(sawResizing);
    EXPECT_FALSE(rig.model.isResizingPlayer()) << "the release ends the live resize";
    EXPECT_EQ(panel.geometry(), QRect(40, 50, 330, 330)) << "the wider change wins; the top-left stays";

    // The left edge: only the width changes, the right edge stays put.
    dragGrip(panel, QPoint(2, 150), QPoint(-20, 0));
    // The left edge goes from 40 to 20 and the width from 330 to 350, which keeps the right edge
    // at 370. Squaring on release then brings the height to 350 as well, downwards from the same
    // top.
    EXPECT_EQ(panel.geometry(), QRect(20, 50, 350, 350));

    // Never under the minimum.
    dragGrip(panel, QPoint(347, 347), QPoint(-300, -300));
    // The drag would leave 50 by 50, so both sides are held at 220.
    EXPECT_EQ(panel.geometry(), QRect(20, 50, 220, 220));
}

// The window's shape cuts the rounded corners away, and the pointer with
// them: each corner grip must still be under the curve where a user grabs it.
TEST(PlayerOverlayPanelTest, CornerGripsReachInOverTheRoundedCorner)
{
    PanelRig rig;
    rig.temp->set(key, QStringLiteral("40 50 300 260"));
    auto& panel = rig.make();
    panel.adopt();
    const double r = PlayerContent::cornerRadius;
    // The region the window keeps after its corners are rounded; a grip point outside it could not
    // be reached by the pointer.
    const QRegion shape = NativePlayerGlass::cornerShape(panel.size(), r, true);
    const int w = panel.width();
    const int h = panel.height();
    for (const auto& [dx, dy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) {
        // The centre of the circle that rounds this corner, one radius in from both sides. A
        // negative dx or dy picks the left or top side.
        const QPointF centre(dx < 0 ? r : w - r, dy < 0 ? r : h - r);
        // On the diagonal, 2 and 6 pixels in from the curve.
        for (double in : {2.0, 6.0}) {
            // A point at distance r - in from that centre. Dividing by the root of two splits the
            // distance evenly over both axes, since the diagonal step (1, 1) is that long.
            const QPoint at = (centre + QPointF(dx, dy) * ((r - in) / std::sqrt(2.0))).toPoint();
            SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
            EXPECT_TRUE(shape.contains(at)) << "inside the window's shape";
            QWidget* grip = panel.childAt(at);
            ASSERT_NE(grip, nullptr);
            EXPECT_NE(grip, panel.content());
            // Equal signs mean top-left or bottom-right, where the resize runs along the falling
            // diagonal; the other two corners take the rising one.
            const Qt::CursorShape diagonal = dx == dy ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
            EXPECT_EQ(grip->cursor().shape(), diagonal) << "a corner grip, not an edge's";
        }
    }
    const QRect before = panel.geometry();
    dragGrip(panel, QPoint(w - 9, h - 9), QPoint(30, 30));
    EXPECT_EQ(panel.geometry().topLeft(), before.topLeft());
    EXPECT_GT(panel.width(), before.width());
    EXPECT_GT(panel.height(), before.height()) << "the bottom-right corner grip, not an edge's";
}

// The window repaints on every frame of its background; the grips draw
// nothing, so those frames must not send them paint events.
TEST(PlayerOverlayPanelTest, FramesPaintTheContentButNotTheGrips)
{
    // Counts the paint events of the widgets it is installed on. Returning false lets the events
    // go on to those widgets, so watching changes nothing.
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    };
    PanelRig rig;
    auto& panel = rig.make();
    panel.adopt();
    panel.show();
    // The filters go on after the window is exposed, so that paints from its first showing do not
    // add to the counts.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    PaintCount content;
    PaintCount grips;
    panel.content()->installEventFilter(&content);
    int gripCount = 0;
    for (QWidget* child : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != panel.content()) {
            child->installEventFilter(&grips);
            ++gripCount;
        }
    }
    // Guards the zero below: if no grips were found, nothing would be watched and that check would
    // pass without meaning.
    ASSERT_EQ(gripCount, 8);
    for (int frame = 0; frame < 3; ++frame) {
        // repaint() paints at once, so three calls give three paints; update() could merge them
        // into one.
        panel.repaint();
    }
    EXPECT_EQ(content.paints, 3);
    EXPECT_EQ(grips.paints, 0);
}

TEST(PlayerOverlayPanelTest, AltGripResizesAboutTheCentreWithoutSquaring)
{
    PanelRig rig;
    rig.temp->set(key, QStringLiteral("100 100 300 260"));
    auto& panel = rig.make();
    panel.adopt();
    // About the centre, the drag counts on both sides: the width grows by 2 * 20 to 340 and the
    // height by 2 * 10 to 280, and the origin moves back by 20 and 10.
    dragGrip(panel, QPoint(297, 257), QPoint(20, 10), Qt::AltModifier);
    EXPECT_EQ(panel.geometry(), QRect(80, 90, 340, 280)) << "both sides grow; no square";
}

TEST(PlayerOverlayPanelTest, ResizeWithLyricsKeepsTheUsersSize)
{
    PanelRig rig;
    // Gives the model a song, which takes the panel out of the artwork-only state: 530 by 410
    // stays as dragged instead of becoming a square.
    rig.model.installPreview();
    rig.temp->set(key, QStringLiteral("40 50 500 400"));
    auto& panel = rig.make();
    panel.adopt();
    dragGrip(panel, QPoint(497, 397), QPoint(30, 10));
    EXPECT_EQ(panel.geometry(), QRect(40, 50, 530, 410));
}

TEST(PlayerOverlayPanelTest, WindowManagerResizeEndsAfterQuiet)
{
    PanelRig rig;
    rig.temp->set(key, QStringLiteral("40 50 300 300"));
    auto& panel = rig.make();
    panel.adopt();
    // No grip is involved, as when a window manager resizes the window. There is no release to end
    // it, so the panel has to take a quiet spell as the end.
    panel.resize(340, 310);
    EXPECT_TRUE(rig.model.isResizingPlayer()) << "the first resize event begins it";
    panel.resize(350, 320);
    EXPECT_TRUE(rig.model.isResizingPlayer());
    EXPECT_TRUE(pumpUntil([&] { return !rig.model.isResizingPlayer(); }, 3000));
    // From 300 by 300 the width changed by 50 and the height by 20, so the wider change sets both
    // sides to 350.
    EXPECT_EQ(panel.geometry(), QRect(40, 50, 350, 350)) << "ended like a grip resize: squared";
}
