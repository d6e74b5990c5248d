#include "LyricsStackParts.h"

#include "support/EventLoop.h"
#include "support/ImageDifference.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace vt;
using namespace vt::test;

namespace {

using Row = LyricsDocument::Row;
using Command = SystemMediaTransport::Command;

LyricLine timed(double start, double end, const QString& text)
{
    return timedLine(start, end, text);
}

// Eight two-second lines from 1 s, a gap, and two more from 30 s.
LyricsTimeline lineSong()
{
    LyricsTimeline song = twoSecondLines(8);
    song.lines.append(timed(30, 32, QStringLiteral("After the break")));
    song.lines.append(timed(32, 34, QStringLiteral("The last line")));
    return song;
}

// The same song from its fourth line: a long intro, to 7 s.
LyricsTimeline introSong()
{
    LyricsTimeline song = lineSong();
    song.lines.remove(0, 3);
    return song;
}

struct Rig : LyricsStackParts {
    explicit Rig(LyricsTimeline song = lineSong(), double position = 0.5, double duration = 60)
    {
        host.setSnapshot(playingSong(duration));
        host.setLyrics(std::move(song));
        host.setPosition(position);
        host.setPlaying(true);
        makeStack(QSize(600, 400));
    }

    // Both clocks move together, in frames.
    void advance(double seconds, double step = 1.0 / 60)
    {
        for (double done = 0; done < seconds - 1e-9;) {
            const double dt = std::min(step, seconds - done);
            clock.advance(dt);
            frames.advance(dt);
            settle();
            done += dt;
        }
    }

    double position() const { return host.interpolatedPosition(); }

    // Where following puts a row now.
    qreal followOffset(int index) const
    {
        return *stack->document().scrollOffset(index, LyricsDocument::followAnchor(stack->activeAtTop()));
    }

    QPoint rowCentre(int index) const
    {
        const QRectF frame = *stack->document().frame(index);
        return frame.translated(0, -stack->scrollOffset()).center().toPoint();
    }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), stack->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(stack.get(), &event);
    }

    void click(QPoint at)
    {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at);
    }

    void hover(QPoint at) { mouse(QEvent::MouseMove, at); }

    void wheel(Qt::ScrollPhase phase, int pixels = -30)
    {
        QWheelEvent event(QPointF(300, 200), stack->mapToGlobal(QPointF(300, 200)), QPoint(0, pixels),
                          QPoint(0, pixels * 4), Qt::NoButton, Qt::NoModifier, phase, false);
        QApplication::sendEvent(stack.get(), &event);
    }
};

} // namespace

TEST(LyricsStackTest, DocumentFollowsTheModel)
{
    Rig rig(lineSong(), 0.5);
    const LyricsDocument& document = rig.stack->document();
    EXPECT_EQ(rig.stack->activeIndex(), 0) << "a short intro counts as line 0";
    // Ten lines, an instrumental break between 17 s and 30 s that is hidden
    // while it is not active, and the credits.
    EXPECT_EQ(rig.stack->displayedLyrics().lines.size(), 11);
    EXPECT_FALSE(document.contains(8));
    EXPECT_EQ(document.rows.last().text, QStringLiteral("Provided by: LRCLIB"));
    // Centred: line 0 is held at the middle of the viewport.
    EXPECT_NEAR(rig.stack->scrollOffset(), rig.followOffset(0), 0.5);

    // The break is shown while it is sung, with full opacity.
    rig.host.jumpTo(20);
    Rig::settle();
    EXPECT_EQ(rig.stack->activeIndex(), 8);
    ASSERT_TRUE(document.contains(8));
    EXPECT_EQ(document.lineRow(8)->kind, Row::Kind::dots);
    EXPECT_DOUBLE_EQ(rig.stack->rowOpacity(8), 1);
    EXPECT_EQ(rig.stack->singingIndices(), QSet<int>{8});
}

TEST(LyricsStackTest, MessageAndIntroRows)
{
    LyricsTimeline none;
    none.provider = QStringLiteral("LRCLIB · Network unavailable");
    Rig empty(none);
    ASSERT_EQ(empty.stack->document().rows.size(), 1);
    EXPECT_EQ(empty.stack->document().rows[0].text, QStringLiteral("Lyrics unavailable offline"));
    empty.host.setPresentation(PlaybackPresentation::loadingLyrics());
    Rig::settle();
    EXPECT_EQ(empty.stack->document().rows[0].text, QStringLiteral("Finding synced lyrics…"));

    Rig intro(introSong(), 3);
    EXPECT_EQ(intro.stack->displayedActiveIndex(), -1);
    EXPECT_EQ(intro.stack->document().rows[0].kind, Row::Kind::intro);
    EXPECT_NEAR(intro.stack->rowOpacity(0), 0.49, 1e-9) << "line 0 is one away from the intro";
    EXPECT_NEAR(intro.stack->rowBlur(0), 0.45, 1e-9);
    EXPECT_NEAR(intro.stack->scrollOffset(), intro.followOffset(LyricsDocument::introID), 0.5);
}

TEST(LyricsStackTest, RowsAnimateToTheirOpacityAndBlurByDistance)
{
    Rig rig(lineSong(), 2.9);
    const double expected[] = {1, 0.49, 0.36, 0.23, 0.17, 0.17};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(rig.stack->rowOpacity(i), expected[i], 1e-9) << i;
    }
    EXPECT_NEAR(rig.stack->rowBlur(5), 2, 1e-9);
    // Line 1 becomes active: the rows ease there over 0.12 s in the line
    // style, from where they stood.
    rig.host.setStyle(LyricsAnimation::line);
    rig.advance(0.1 + 0.06, 0.02);
    EXPECT_EQ(rig.stack->activeIndex(), 1);
    EXPECT_TRUE(rig.stack->isTicking());
    const double midway = rig.stack->rowOpacity(1);
    EXPECT_GT(midway, 0.49);
    EXPECT_LT(midway, 1);
    rig.advance(0.1, 0.02);
    EXPECT_DOUBLE_EQ(rig.stack->rowOpacity(1), 1);
    EXPECT_NEAR(rig.stack->rowOpacity(0), 0.49, 1e-9);
    EXPECT_NEAR(rig.stack->rowBlur(0), 0.45, 1e-9);
}

TEST(LyricsStackTest, HoverBrightensAndSharpensARow)
{
    Rig rig(lineSong(), 1.5);
    rig.advance(0.7);
    rig.hover(rig.rowCentre(3));
    Rig::settle();
    EXPECT_EQ(rig.stack->hoveredIndex(), 3);
    rig.advance(0.08, 0.02);
    const double midway = rig.stack->rowOpacity(3);
    EXPECT_GT(midway, 0.23);
    EXPECT_LT(midway, 0.7);
    rig.advance(0.1, 0.02);
    EXPECT_NEAR(rig.stack->rowOpacity(3), 0.7, 1e-9);
    EXPECT_NEAR(rig.stack->rowBlur(3), 0.5, 1e-9);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(rig.stack.get(), &leave);
    EXPECT_FALSE(rig.stack->hoveredIndex().has_value());

    // Under Reduce Motion a hovered row is not blurred and nothing tweens.
    rig.accessibility.setReduceMotion(true);
    Rig::settle();
    rig.hover(rig.rowCentre(4));
    Rig::settle();
    EXPECT_NEAR(rig.stack->rowOpacity(4), 0.7, 1e-9);
    EXPECT_DOUBLE_EQ(rig.stack->rowBlur(4), 0);
}

TEST(LyricsStackTest, ClickSeeksToATimedLineOnly)
{
    LyricsTimeline song = lineSong();
    song.lines[2].start.reset();
    Rig rig(song, 1.5);
    rig.click(rig.rowCentre(1));
    ASSERT_EQ(rig.host.performed().size(), 1);
    EXPECT_EQ(rig.host.performed()[0].first, Command::seek);
    EXPECT_EQ(rig.host.performed()[0].second, 3.0);
    // An untimed line does nothing; a press that moves drags the window.
    rig.click(rig.rowCentre(2));
    const QPoint from = rig.rowCentre(1);
    rig.mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    rig.mouse(QEvent::MouseMove, from + QPoint(0, 3), Qt::LeftButton);
    rig.mouse(QEvent::MouseMove, from + QPoint(0, 6), Qt::LeftButton);
    rig.mouse(QEvent::MouseButtonRelease, from + QPoint(0, 6));
    EXPECT_EQ(rig.host.performed().size(), 1);
    EXPECT_EQ(rig.mover.count(RecordingWindowMover::Kind::begin), 1);

    LyricsTimeline text = lineSong();
    text.kind = LyricSyncKind::staticText;
    Rig untimed(text, 1.5);
    untimed.click(untimed.rowCentre(0));
    EXPECT_TRUE(untimed.host.performed().isEmpty());
    EXPECT_DOUBLE_EQ(untimed.stack->rowOpacity(0), 1);
    EXPECT_DOUBLE_EQ(untimed.stack->rowOpacity(1), 0.48);
}

TEST(LyricsStackTest, FollowingGlidesOnAndJumpsOnASeek)
{
    Rig rig(lineSong(), 2.5);
    rig.advance(0.6);
    EXPECT_EQ(rig.stack->followIndex(), 1);
    EXPECT_TRUE(rig.stack->isGliding()) << "the spring carries line 1 to the anchor";
    rig.advance(0.6);
    EXPECT_FALSE(rig.stack->isGliding());
    EXPECT_NEAR(rig.stack->scrollOffset(), rig.followOffset(1), 0.01);

    rig.host.jumpTo(12);
    Rig::settle();
    EXPECT_EQ(rig.stack->followIndex(), 5);
    EXPECT_FALSE(rig.stack->isGliding()) << "a seek jumps";
    EXPECT_NEAR(rig.stack->scrollOffset(), rig.followOffset(5), 0.01);
}

TEST(LyricsStackTest, WheelEventsBrowseAndFollowingReturnsAfterThreeQuietSeconds)
{
    Rig rig(lineSong(), 1.5);
    const qreal followed = rig.stack->scrollOffset();
    rig.wheel(Qt::ScrollBegin);
    rig.wheel(Qt::ScrollUpdate);
    rig.wheel(Qt::ScrollMomentum);
    EXPECT_TRUE(rig.stack->browsing());
    EXPECT_EQ(rig.stack->scrollActivityRevision(), 3) << "once per event";
    EXPECT_NEAR(rig.stack->scrollOffset(), followed + 90, 0.01) << "the wheel still scrolls";
    const Row* under = rig.stack->document().rowAt(QPointF(300, 200 + rig.stack->scrollOffset()));
    EXPECT_EQ(rig.stack->hoveredIndex(), under ? std::optional(under->index) : std::nullopt)
        << "the row that scrolled under the pointer is hovered";

    // While browsing a new active line scrolls nothing.
    rig.advance(1.6, 0.1);
    EXPECT_EQ(rig.stack->followIndex(), 1);
    EXPECT_NEAR(rig.stack->scrollOffset(), followed + 90, 0.01);

    // A scroll in the last second of the wait restarts it.
    rig.wheel(Qt::ScrollUpdate, 10);
    rig.advance(2.9, 0.1);
    EXPECT_TRUE(rig.stack->browsing());
    rig.advance(0.2, 0.1);
    EXPECT_FALSE(rig.stack->browsing());
    EXPECT_TRUE(rig.stack->isGliding()) << "back over 0.3 s";
    rig.advance(0.32, 0.02);
    EXPECT_FALSE(rig.stack->isGliding());
    EXPECT_NEAR(rig.stack->scrollOffset(), rig.followOffset(rig.stack->followIndex()), 0.01);
}

TEST(LyricsStackTest, PauseAndAHiddenWindowLeaveNoTimer)
{
    Rig rig(lineSong(), 1.5);
    EXPECT_TRUE(rig.stack->isTimingScheduled());
    rig.host.setPlaying(false);
    Rig::settle();
    EXPECT_FALSE(rig.stack->isTimingScheduled());
    EXPECT_EQ(rig.clock.pendingTimers(), 0);
    rig.advance(0.7);
    EXPECT_FALSE(rig.stack->isTicking()) << "a paused column costs no frames";
    rig.host.setPlaying(true);
    Rig::settle();
    EXPECT_TRUE(rig.stack->isTimingScheduled()) << "playing again restarts it at once";
    rig.host.setWidgetVisible(false);
    Rig::settle();
    EXPECT_FALSE(rig.stack->isTimingScheduled());
    EXPECT_FALSE(rig.stack->isTicking());
    EXPECT_EQ(rig.clock.pendingTimers(), 0);
}

TEST(LyricsStackTest, APausedSongRepaintsOnlyWhenWhatItShowsChanges)
{
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    };
    Rig rig(wordSong(6), 7);
    rig.host.setPlaying(false);
    rig.advance(1);
    Counter counter;
    rig.stack->installEventFilter(&counter);
    // The model's reads while paused: the same report again and again.
    for (int i = 0; i < 6; ++i) {
        rig.host.setPosition(7);
        rig.advance(0.5);
    }
    EXPECT_EQ(counter.paints, 0);
    const auto repaints = [&](const std::function<void()>& change) {
        counter.paints = 0;
        change();
        rig.advance(0.5);
        return counter.paints;
    };
    EXPECT_GE(repaints([&] { rig.host.setPosition(8.5); }), 1) << "a seek while paused";
    EXPECT_GE(repaints([&] { rig.host.setStyle(LyricsAnimation::soft); }), 1);
    EXPECT_GE(repaints([&] { rig.host.setFontScale(1.3); }), 1);
    EXPECT_GE(repaints([&] { rig.host.setLyrics(lineSong()); }), 1);
}

TEST(LyricsStackTest, TheEndOfTheSongGlidesToTheCredits)
{
    Rig rig(lineSong(), 33.5, 40);
    rig.advance(0.6, 0.1);
    EXPECT_TRUE(rig.stack->lyricsFinished());
    EXPECT_TRUE(rig.stack->isGliding());
    EXPECT_FALSE(rig.stack->isTimingScheduled()) << "the timing stops after the last lyric";
    rig.advance(0.5, 0.05);
    EXPECT_FALSE(rig.stack->isGliding());
    EXPECT_NEAR(rig.stack->scrollOffset(),
                *rig.stack->document().scrollOffset(LyricsDocument::creditsID, QPointF(0.5, 0.8)), 0.01);
    EXPECT_DOUBLE_EQ(rig.stack->rowOpacity(9), 0.48);

    // A seek back before the end clears it again.
    rig.host.jumpTo(31);
    Rig::settle();
    EXPECT_FALSE(rig.stack->lyricsFinished());
    EXPECT_TRUE(rig.stack->isTimingScheduled());
}

TEST(LyricsStackTest, AccessibleRowsSeekAndTheColumnScrollsToItsEdges)
{
    LyricsTimeline song = lineSong();
    song.lines.removeFirst();
    song.lines.removeFirst();
    song.lines.removeFirst(); // a 7 s intro
    song.lines[1].start.reset();
    Rig rig(song, 3);
    QAccessibleInterface* column = QAccessible::queryAccessibleInterface(rig.stack.get());
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->childCount(), rig.stack->document().rows.size());
    EXPECT_EQ(column->child(0)->text(QAccessible::Name), QStringLiteral("Instrumental intro. Waiting for lyrics."));
    QAccessibleInterface* first = column->child(1);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("Line number 3"));
    EXPECT_EQ(first->text(QAccessible::Description), QStringLiteral("Seek to this lyric"));
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(rig.host.performed().size(), 1);
    EXPECT_EQ(rig.host.performed()[0].second, 7.0);
    QAccessibleInterface* untimed = column->child(2);
    EXPECT_TRUE(untimed->state().disabled);
    EXPECT_TRUE(untimed->actionInterface()->actionNames().isEmpty());
    untimed->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(rig.host.performed().size(), 1);

    // During the long intro the top edge is the intro row.
    QAccessibleActionInterface* scrolling = column->actionInterface();
    ASSERT_NE(scrolling, nullptr);
    EXPECT_TRUE(scrolling->actionNames().contains(QAccessibleActionInterface::scrollUpAction()));
    scrolling->doAction(QAccessibleActionInterface::scrollDownAction());
    Rig::settle();
    EXPECT_TRUE(rig.stack->browsing());
    EXPECT_NEAR(rig.stack->scrollOffset(),
                *rig.stack->document().scrollOffset(LyricsDocument::creditsID, QPointF(0.5, 1)), 0.01);
    scrolling->doAction(QAccessibleActionInterface::scrollUpAction());
    Rig::settle();
    EXPECT_EQ(rig.stack->scrollActivityRevision(), 2);
    EXPECT_NEAR(rig.stack->scrollOffset(),
                *rig.stack->document().scrollOffset(LyricsDocument::introID, QPointF(0.5, 0)), 0.01)
        << "the intro row at the top";

    // Once the intro has passed its row is gone: the top edge is line 0.
    rig.advance(3.05, 0.1);
    rig.advance(1.0, 0.1);
    EXPECT_FALSE(rig.stack->browsing());
    EXPECT_FALSE(rig.stack->document().contains(LyricsDocument::introID));
    scrolling->doAction(QAccessibleActionInterface::scrollUpAction());
    Rig::settle();
    EXPECT_TRUE(rig.stack->browsing());
    EXPECT_NEAR(rig.stack->scrollOffset(), *rig.stack->document().scrollOffset(0, QPointF(0.5, 0)), 0.01);
}

TEST(LyricsStackTest, AScrollWithNowhereToGoKeepsFollowing)
{
    Rig rig(LyricsTimeline{}, 1);
    QAccessibleInterface* column = QAccessible::queryAccessibleInterface(rig.stack.get());
    column->actionInterface()->doAction(QAccessibleActionInterface::scrollUpAction());
    column->actionInterface()->doAction(QAccessibleActionInterface::scrollDownAction());
    Rig::settle();
    EXPECT_FALSE(rig.stack->browsing());
    EXPECT_EQ(rig.stack->scrollActivityRevision(), 0);
}

TEST(LyricsStackTest, CreditLinksOpenOnlyOverHttps)
{
    Rig rig(lineSong(), 1.5);
    rig.host.setCredits({{QStringLiteral("Maker: Bo"), QUrl(QStringLiteral("https://example.org/bo"))},
                         {QStringLiteral("Uploader: Cy"), QUrl(QStringLiteral("http://example.org/cy"))}});
    Rig::settle();
    const auto& rows = rig.stack->document().rows;
    QList<int> credits;
    for (const Row& row : rows) {
        if (row.kind == Row::Kind::credit) {
            credits.append(row.index);
        }
    }
    ASSERT_EQ(credits.size(), 3);
    for (int index : credits) {
        rig.stack->openCreditLink(index);
    }
    EXPECT_EQ(rig.opener.opened(), QList<QUrl>{QUrl(QStringLiteral("https://example.org/bo"))});
}

TEST(LyricsStackTest, AColumnShorterThanAPixelPaintsNothing)
{
    Rig rig(lineSong(), 1.5);
    rig.stack->resize(600, 0);
    QImage image(600, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    rig.stack->paintColumn(painter, rig.frames.now());
    painter.end();
    EXPECT_EQ(maxAlpha(image, QRectF(0, 0, 600, 10)), 0);
}

TEST(LyricsStackTest, RenderShowsTheActiveLineBrightAtTheAnchorAndFadesTheEdges)
{
    Rig rig(wordSong(8), 0.5, 60);
    rig.host.setStyle(LyricsAnimation::word);
    Rig::settle();
    for (double at : {3.2, 13.6, 27.4}) {
        rig.host.jumpTo(at);
        Rig::settle();
        // The rows ease to their new look.
        rig.advance(0.4);
        const int active = rig.stack->activeIndex();
        ASSERT_GE(active, 0);
        QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        rig.stack->paintColumn(painter, rig.frames.now());
        painter.end();
        keep(image, QStringLiteral("lyrics-stack-%1").arg(at));

        // The active line sits at the follow anchor, bright.
        const QRectF row = rig.stack->document().frame(active)->translated(0, -rig.stack->scrollOffset());
        EXPECT_NEAR(row.center().y(), 200, 1) << at;
        EXPECT_GT(maxAlpha(image, row), 240) << at;
        // Lines further off are dimmer, and the top and bottom edges fade
        // out whatever lies there.
        if (const auto below = rig.stack->document().frame(active + 3)) {
            const QRectF far = below->translated(0, -rig.stack->scrollOffset()).intersected(QRectF(0, 0, 600, 300));
            EXPECT_LT(maxAlpha(image, far), 0.4 * 255) << at;
        }
        EXPECT_LT(maxAlpha(image, QRectF(0, 0, 600, 2)), 40) << at;
        EXPECT_LT(maxAlpha(image, QRectF(0, 398, 600, 2)), 40) << at;
    }
}

TEST(LyricsStackTest, UnderReduceMotionTheFillOfASungWordLineKeepsSweeping)
{
    // Reduce Motion drops the lift and the glow, not the fill: between two
    // publications of the model the sung line still asks for frames and the
    // fill moves on in each of them.
    Rig rig(wordSong(4), 1.1, 60);
    rig.host.setStyle(LyricsAnimation::word);
    rig.accessibility.setReduceMotion(true);
    Rig::settle();
    rig.advance(0.1);
    ASSERT_EQ(rig.stack->singingIndices(), (QSet<int>{0}));
    EXPECT_TRUE(rig.stack->isTicking());
    const QRectF row = rig.stack->document().frame(0)->translated(0, -rig.stack->scrollOffset());
    const auto paint = [&] {
        QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        rig.stack->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage before = paint();
    const int frames = rig.frames.frameCount();
    rig.advance(0.3);
    EXPECT_GT(rig.frames.frameCount(), frames);
    EXPECT_NE(paint().copy(row.toAlignedRect()), before.copy(row.toAlignedRect())) << "the fill moved on";
}

TEST(LyricsStackTest, ASungWordLineFreezesInAHiddenWindowAndRunsOnWhenShown)
{
    Rig rig(wordSong(4), 1.2, 60);
    rig.host.setStyle(LyricsAnimation::word);
    Rig::settle();
    rig.advance(0.3);
    const PlaybackSyncedLine* line = rig.stack->wordLine(rig.host.lyrics().lines[0].id);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->view().isRunning());
    rig.stack->hide();
    Rig::settle();
    const double frozen = line->view().clockTime(rig.frames.now());
    EXPECT_NEAR(frozen, rig.position(), 1e-6);
    rig.advance(2);
    EXPECT_DOUBLE_EQ(line->view().clockTime(rig.frames.now()), frozen);
    EXPECT_FALSE(rig.stack->isTicking());
    rig.stack->show();
    ASSERT_TRUE(pumpUntil([&] { return line->view().isRunning(); }, 2000));
    EXPECT_NEAR(line->view().clockTime(rig.frames.now()), rig.position(), 1e-6)
        << "the last sample plus the time since";
    EXPECT_TRUE(rig.stack->isTicking());
}

TEST(LyricsStackTest, SeveralHostChangesInOneTurnReachASungLineOnce)
{
    Rig rig(wordSong(4), 1.2, 60);
    rig.host.setStyle(LyricsAnimation::word);
    Rig::settle();
    rig.advance(0.1);
    const QUuid id = rig.host.lyrics().lines[0].id;
    const PlaybackSyncedLine* line = rig.stack->wordLine(id);
    ASSERT_NE(line, nullptr);
    const int rebuilds = line->view().rebuildCount();
    rig.host.setStyle(LyricsAnimation::soft);
    rig.host.setBackground({id});
    rig.host.setOppositeAligned({id});
    EXPECT_EQ(line->view().rebuildCount(), rebuilds) << "nothing before the next turn";
    Rig::settle();
    EXPECT_EQ(line->view().rebuildCount(), rebuilds + 1) << "the style, the size and the background: one rebuild";
    EXPECT_TRUE(line->view().isBackground());
    EXPECT_TRUE(line->view().rightAligned());
    EXPECT_DOUBLE_EQ(line->view().fontSize(), 36);
}

TEST(LyricsStackTest, TheIntroDotsFillAndRunFramesOnlyWhileActivePlayingVisibleAndMoving)
{
    Rig rig(introSong(), 1);
    rig.advance(0.5);
    ASSERT_EQ(rig.stack->document().rows[0].kind, Row::Kind::intro);
    const auto dotAlphas = [&] {
        QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        rig.stack->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRectF row = rig.stack->document().rows[0].frame.translated(0, -rig.stack->scrollOffset());
        const qreal f = rig.stack->document().metrics.fontSize;
        std::array<int, 3> alphas{};
        for (int i = 0; i < 3; ++i) {
            const QPointF centre(row.left() + 0.21 * f + 0.64 * f * i, row.top() + 0.6 * f);
            alphas[size_t(i)] = maxAlpha(image, QRectF(centre - QPointF(2, 2), QSizeF(4, 4)));
        }
        return alphas;
    };
    const auto early = dotAlphas();
    EXPECT_GT(early[0], 200) << "at 1.5 s of 7 the first dot has filled";
    EXPECT_LT(early[2], 130) << "the last has not";
    EXPECT_TRUE(rig.stack->isTicking()) << "the intro runs";

    rig.host.setPlaying(false);
    Rig::settle();
    EXPECT_FALSE(rig.stack->isTicking()) << "paused";
    rig.host.setPlaying(true);
    Rig::settle();
    EXPECT_TRUE(rig.stack->isTicking());
    rig.accessibility.setReduceMotion(true);
    EXPECT_FALSE(rig.stack->isTicking()) << "Reduce Motion";
    rig.accessibility.setReduceMotion(false);
    rig.host.setWidgetVisible(false);
    Rig::settle();
    EXPECT_FALSE(rig.stack->isTicking()) << "the player window cannot be seen";
    rig.host.setWidgetVisible(true);
    Rig::settle();
    EXPECT_TRUE(rig.stack->isTicking());
    rig.stack->hide();
    Rig::settle();
    EXPECT_FALSE(rig.stack->isTicking()) << "hidden";
    rig.stack->show();
    ASSERT_TRUE(pumpUntil([&] { return rig.stack->isTicking(); }, 2000));

    rig.advance(5);
    const auto lateAlphas = dotAlphas();
    EXPECT_GT(lateAlphas[2], 240) << "at 6.5 s every dot has filled";
}

TEST(LyricsStackTest, ALineOnceSungIsNotPaintedAgainUnlessItsStyleShowsWhereItsWordsRest)
{
    // Past its words a line in the word style looks as it did before them:
    // its row image and its blurred variants, kept while it was sung, hold
    // as it eases away after the line change, and only a row coming into
    // view is painted. The soft style rests the words where they came to, so
    // there the line is painted and blurred again.
    struct Made {
        int renders = 0;
        int blurs = 0;
    };
    const auto overThreeLineChanges = [](LyricsAnimation style) {
        Rig rig(wordSong(12), 6.5, 2000);
        rig.host.setStyle(style);
        Rig::settle();
        // On into the next line, so that the line sung first has its image.
        rig.advance(5.2, 1.0 / 30);
        const int active = rig.stack->activeIndex();
        const Made before{rig.stack->rowRenderCount(), rig.stack->rowBlurCount()};
        rig.advance(3 * 5.2, 1.0 / 30);
        EXPECT_EQ(rig.stack->activeIndex(), active + 3);
        return Made{rig.stack->rowRenderCount() - before.renders, rig.stack->rowBlurCount() - before.blurs};
    };
    const Made word = overThreeLineChanges(LyricsAnimation::word);
    const Made soft = overThreeLineChanges(LyricsAnimation::soft);
    EXPECT_LE(word.renders, 3) << "one row comes into view a line";
    EXPECT_GE(soft.renders, word.renders + 3) << "and in the soft style the line just sung";
    EXPECT_LT(word.blurs, soft.blurs);
}

TEST(LyricsStackTest, SwitchingToTheTopAnchorGlidesThere)
{
    Rig rig(lineSong(), 5.5);
    rig.stack->setActiveAtTop(true);
    Rig::settle();
    EXPECT_TRUE(rig.stack->isGliding());
    rig.advance(0.26, 0.02);
    EXPECT_FALSE(rig.stack->isGliding());
    EXPECT_NEAR(rig.stack->scrollOffset(), *rig.stack->document().scrollOffset(2, QPointF(0.5, 0.14)), 0.01);

    // Under Reduce Motion the switch back is a jump.
    rig.accessibility.setReduceMotion(true);
    rig.stack->setActiveAtTop(false);
    Rig::settle();
    EXPECT_FALSE(rig.stack->isGliding());
    EXPECT_NEAR(rig.stack->scrollOffset(), rig.followOffset(2), 0.01);
}

TEST(LyricsStackTest, RenderShowsABreaksDotsAndTheCreditsAtTheEnd)
{
    Rig rig(lineSong(), 20, 40);
    rig.host.setCredits({{QStringLiteral("Maker: Bo"), QUrl(QStringLiteral("https://example.org/bo"))}});
    rig.host.setPosition(20);
    Rig::settle();
    rig.advance(0.4);
    auto render = [&](const QString& name) {
        QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        rig.stack->paintColumn(painter, rig.frames.now());
        painter.end();
        keep(image, name);
        return image;
    };
    const QImage dots = render(QStringLiteral("lyrics-stack-break"));
    const QRectF row = rig.stack->document().frame(8)->translated(0, -rig.stack->scrollOffset());
    EXPECT_NEAR(row.center().y(), 200, 1);
    EXPECT_GT(maxAlpha(dots, row), 200) << "the first dot has filled";

    rig.host.jumpTo(34.2);
    Rig::settle();
    rig.advance(0.6, 0.05);
    ASSERT_TRUE(rig.stack->lyricsFinished());
    const QImage credits = render(QStringLiteral("lyrics-stack-credits"));
    const QRectF block = rig.stack->document().creditsFrame.translated(0, -rig.stack->scrollOffset());
    EXPECT_NEAR(block.top() + 0.8 * block.height(), 0.8 * 400, 1);
    EXPECT_GT(maxAlpha(credits, block), 120);
    EXPECT_LT(maxAlpha(credits, block), 170) << "credits are drawn at 0.62";
}

TEST(LyricsStackTest, ABackgroundLineSungAloneKeepsItsLeadFollowed)
{
    LyricsTimeline song;
    song.kind = LyricSyncKind::line;
    song.provider = QStringLiteral("LRCLIB");
    song.lines = {timed(1, 4, QStringLiteral("Lead")), timed(3, 6, QStringLiteral("Echo")),
                  timed(6, 9, QStringLiteral("Next"))};
    Rig rig(song, 2);
    rig.host.setBackground({song.lines[1].id});
    rig.host.setBackgroundParents({{song.lines[1].id, song.lines[0].id}});
    Rig::settle();
    rig.advance(1.5, 0.1);
    EXPECT_EQ(rig.stack->singingIndices(), (QSet<int>{0, 1})) << "both are sung while they overlap";
    rig.advance(1.0, 0.1);
    EXPECT_EQ(rig.stack->activeIndex(), 1);
    EXPECT_EQ(rig.stack->followIndex(), 0) << "the echo's group is followed by its lead";
    EXPECT_DOUBLE_EQ(rig.stack->document().lineRow(1)->fontSize, 36);
    rig.advance(1.0, 0.1);
    EXPECT_NEAR(rig.stack->scrollOffset(), rig.followOffset(0), 0.01);
}

TEST(LyricsStackTest, ANewSongsMessageShowsAfterASongScrolledFarDown)
{
    Rig rig(lineSong(), 0.5);
    rig.host.jumpTo(32.5);
    rig.advance(0.5);
    ASSERT_GT(rig.stack->scrollOffset(), 400) << "the first song has followed well down its lines";

    // The next song: its lyrics are still being found.
    rig.host.setPresentation(PlaybackPresentation::loadingLyrics());
    rig.host.setLyrics(LyricsTimeline::empty());
    rig.host.setPosition(0);
    rig.advance(0.5);
    const LyricsDocument& document = rig.stack->document();
    ASSERT_EQ(document.rows.size(), 1);
    ASSERT_EQ(document.rows[0].kind, Row::Kind::message);
    const QRectF shown = document.rows[0].frame.translated(0, -rig.stack->scrollOffset());
    EXPECT_TRUE(shown.intersects(QRectF(0, 0, 600, 400)))
        << "the message sits at " << shown.top() << " in a column 400 high";
}

// While a line is sung only the words that move are painted again: each
// frame's paint covers a small part of the row, and over the line the parts
// travel from its first words to its last.
TEST(LyricsStackTest, ASungLinePaintsOnlyTheWordsThatMove)
{
    struct Regions : QObject {
        std::vector<QRegion> painted;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                painted.push_back(static_cast<QPaintEvent*>(event)->region());
            }
            return false;
        }
    };
    // A narrow column, so that the line's words lie in several rows of a
    // usual size.
    Rig rig(wordSong(6), 6.4, 60);
    rig.host.setStyle(LyricsAnimation::word);
    rig.stack->resize(360, 400);
    rig.advance(0.8);
    ASSERT_FALSE(rig.stack->isGliding());
    const Row* row = rig.stack->document().lineRow(rig.stack->activeIndex());
    ASSERT_NE(row, nullptr);
    const qreal rowArea = row->frame.width() * row->frame.height();
    Regions regions;
    rig.stack->installEventFilter(&regions);
    // Ten words of half a second from 6.2 s: from its third word to its
    // last, before the next line.
    rig.advance(3.8);
    ASSERT_GE(regions.painted.size(), 200u);
    QRegion reached;
    for (const QRegion& painted : regions.painted) {
        qreal area = 0;
        for (const QRect& part : painted) {
            area += part.width() * part.height();
        }
        // The line and its reach, as every frame painted it before.
        EXPECT_LT(area, 0.6 * rowArea) << "the whole row is painted again";
        reached |= painted;
    }
    // Every word sung in that time was painted as it moved.
    const PlaybackSyncedLine* line = rig.stack->wordLine(row->line.id);
    ASSERT_NE(line, nullptr);
    const std::vector<QRectF> words = line->view().textRects(row->frame.width());
    ASSERT_EQ(words.size(), 10u);
    const QPointF origin = row->frame.topLeft() - QPointF(0, rig.stack->scrollOffset());
    for (size_t word = 3; word < words.size(); ++word) {
        const QRect text = words[word].translated(origin).toRect();
        EXPECT_EQ(reached.intersected(text), QRegion(text)) << "word " << word;
    }
}

TEST(LyricsStackTest, RepaintsFromItsLayerShowWhatAFreshPaintShows)
{
    // The window repaints the column on every frame of its background, and
    // the column copies what did not change from its layer: frame by frame,
    // through line changes, glides, a hover and a scroll, that copy must show
    // exactly what painting the whole column afresh shows.
    Rig rig(wordSong(6), 4.6, 60);
    rig.host.setStyle(LyricsAnimation::word);
    Rig::settle();
    const auto image = [] {
        QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    };
    int repaints = 0;
    const auto run = [&](double seconds, const QString& what) {
        for (int frame = 0; frame < int(seconds * 30); ++frame) {
            // Twice a second the player reports a position a little ahead of
            // the column's own, as a real one drifts.
            if (frame % 15 == 14) {
                rig.host.setPosition(rig.position() + 0.04);
            }
            rig.advance(1.0 / 30, 1.0 / 30);
            QImage shown = image();
            rig.stack->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
            QImage expected = image();
            QPainter painter(&expected);
            rig.stack->paintColumn(painter, rig.frames.now());
            painter.end();
            int largest = 0;
            for (int y = 0; y < 400; ++y) {
                for (int x = 0; x < 600; ++x) {
                    largest = std::max(largest, std::abs(qAlpha(shown.pixel(x, y)) - qAlpha(expected.pixel(x, y))));
                }
            }
            ++repaints;
            ASSERT_LE(largest, 1) << what.toStdString() << ", frame " << frame;
        }
    };
    run(2.4, QStringLiteral("into the next line"));
    rig.hover(rig.rowCentre(rig.stack->activeIndex() + 1));
    run(0.8, QStringLiteral("hovering"));
    rig.wheel(Qt::ScrollUpdate, -80);
    run(4, QStringLiteral("scrolled and back"));
    EXPECT_EQ(repaints, 216);
}

// Over a premultiplied backing store the layer is laid straight into the
// pixels, elsewhere drawn with a painter: frame by frame through a sung line
// and a line change, both must give the same pixels over the background,
// but where the sung words laid over the layer round once more than inside
// it, by no more than 2 levels.
TEST(LyricsStackTest, LaidStraightIntoThePixelsItLooksAsPainted)
{
    Rig rig(wordSong(6), 4.6, 60);
    rig.host.setStyle(LyricsAnimation::word);
    Rig::settle();
    const auto render = [&](QImage::Format format) {
        QImage image(600, 400, format);
        image.fill(QColor(40, 90, 160));
        rig.stack->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    QImage background(600, 400, QImage::Format_ARGB32_Premultiplied);
    background.fill(QColor(40, 90, 160));
    for (int frame = 0; frame < 40; ++frame) {
        rig.advance(1.0 / 15, 1.0 / 15);
        const QImage direct = render(QImage::Format_ARGB32_Premultiplied);
        // A non-premultiplied target goes through the painter.
        const QImage painted = render(QImage::Format_ARGB32);
        ASSERT_GT(test::largestDifference(direct, background), 100) << "the lyrics show";
        ASSERT_LE(test::largestDifference(direct, painted), 2) << "frame " << frame;
    }
}

TEST(LyricsStackTest, ALineChangeLaysNoRowOutAgain)
{
    // The rows are measured once for a width: a line change, the model's
    // reports and a hover move none of them; only a break that comes or
    // goes, or a new width, lays the document out again.
    Rig rig(lineSong(), 0.5);
    const int laidOut = rig.stack->layoutCount();
    rig.advance(6);
    rig.host.setPosition(rig.position());
    rig.hover(rig.rowCentre(rig.stack->activeIndex() + 1));
    rig.advance(1);
    EXPECT_GE(rig.stack->activeIndex(), 3);
    EXPECT_EQ(rig.stack->layoutCount(), laidOut);

    rig.host.jumpTo(20);
    Rig::settle();
    ASSERT_TRUE(rig.stack->document().contains(8));
    EXPECT_EQ(rig.stack->layoutCount(), laidOut + 1) << "the break is shown";
    rig.stack->resize(500, 400);
    Rig::settle();
    EXPECT_EQ(rig.stack->layoutCount(), laidOut + 2);
    EXPECT_DOUBLE_EQ(rig.stack->document().rows.first().frame.width(), 500);
}

TEST(LyricsStackTest, AHugeLineLaysOutOnlyWhatARowShows)
{
    // An edited record can hold a line of many kilobytes: its row lays out a
    // bounded prefix, so it is as tall as that prefix and paints at once.
    QString huge;
    while (huge.size() < 100 * 1024) {
        huge += QStringLiteral("and the night goes on ");
    }
    const auto heightOf = [](const QString& text) {
        LyricsTimeline song = lineSong();
        song.lines[1].text = text;
        Rig rig(song, 3.5);
        QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        rig.stack->paintColumn(painter, rig.frames.now());
        painter.end();
        const QRectF row = rig.stack->document().frame(1)->translated(0, -rig.stack->scrollOffset());
        EXPECT_GT(maxAlpha(image, row.intersected(QRectF(0, 40, 600, 320))), 240);
        return rig.stack->document().frame(1)->height();
    };
    const qreal prefix = heightOf(huge.left(500));
    EXPECT_DOUBLE_EQ(heightOf(huge), prefix);
    EXPECT_LT(prefix, 30 * 48);
}

TEST(LyricsStackTest, WordLinesKeepTheirGlyphsOnlyNearTheView)
{
    // A word-timed line renders its glyphs for the rows near the view and
    // the sung line only; a long song's other lines are measured, not drawn.
    Rig rig(wordSong(200), 500, 1100);
    rig.host.setStyle(LyricsAnimation::word);
    Rig::settle();
    rig.advance(0.5);
    ASSERT_GE(rig.stack->activeIndex(), 90);
    EXPECT_LE(rig.stack->wordLineViewCount(), 60);
    EXPECT_GE(rig.stack->wordLineViewCount(), 1);
}
