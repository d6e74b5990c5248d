#include "cinema/WidgetPaintInternals.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QPaintEvent>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vt;

// How Qt paints widgets where the kept layers of the player's content rely
// on more than its documented promises. A failure here means a Qt release
// changed one of them: WidgetPaintInternals and the layers must change with
// it.

namespace {

// Fills itself with its colour, and counts its paint events and the
// updates that come to it as an event.
struct Swatch : QWidget {
    Swatch(QColor colour, QWidget* parent) : QWidget(parent), colour(colour) {}
    bool event(QEvent* event) override
    {
        if (WidgetPaintInternals::isCaughtUpdate(*event)) {
            ++caught;
            return true;
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), colour);
    }
    QColor colour;
    int caught = 0;
    int paints = 0;
};

// Draws nothing of what it holds.
struct Stopper : QGraphicsEffect {
    void draw(QPainter*) override { ++draws; }
    int draws = 0;
};

// Collects Qt's warnings while it lives.
struct Warnings {
    Warnings() { previous = qInstallMessageHandler(&Warnings::collect); }
    ~Warnings() { qInstallMessageHandler(previous); }
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg) {
            seen.append(text);
        }
    }
    static inline QStringList seen;
    QtMessageHandler previous = nullptr;
};

QImage blank(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

class WidgetPaintTest : public testing::Test {
protected:
    void SetUp() override
    {
        window.resize(200, 120);
        content.setGeometry(0, 0, 200, 120);
        holder.setGeometry(20, 10, 120, 80);
        swatch.setGeometry(10, 10, 40, 30);
        content.setGraphicsEffect(stopper);
        window.show();
        QCoreApplication::processEvents();
        swatch.paints = 0;
        Warnings::seen.clear();
    }

    QWidget window;
    QWidget content{&window};
    QWidget holder{&content};
    Swatch swatch{Qt::red, &holder};
    Stopper* stopper = new Stopper;
};

} // namespace

// An effect that never draws its source stops the paint events to what it
// holds: a change under it is drawn only through the effect.
TEST_F(WidgetPaintTest, AnEffectStopsThePaintEventsUnderIt)
{
    const int draws = stopper->draws;
    swatch.update();
    QCoreApplication::processEvents();
    EXPECT_EQ(swatch.paints, 0);
    EXPECT_GT(stopper->draws, draws) << "the change is drawn through the effect";
}

// A widget marked as painting gets its every update as an event, and the
// window is not marked: nothing is painted for it.
TEST_F(WidgetPaintTest, ACaughtWidgetGetsItsUpdatesAsEvents)
{
    WidgetPaintInternals::catchUpdates(swatch, true);
    const int draws = stopper->draws;
    const std::pair<const char*, std::function<void()>> updates[] = {
        {"update()", [&] { swatch.update(); }},
        {"update(rect)", [&] { swatch.update(QRect(2, 2, 5, 5)); }},
        {"disabled", [&] { swatch.setEnabled(false); }},
        {"enabled", [&] { swatch.setEnabled(true); }},
        {"new palette", [&] { swatch.setPalette(QPalette(Qt::green)); }},
    };
    for (const auto& [name, change] : updates) {
        SCOPED_TRACE(name);
        const int caught = swatch.caught;
        change();
        QCoreApplication::processEvents();
        EXPECT_GT(swatch.caught, caught);
    }
    EXPECT_EQ(stopper->draws, draws) << "no update reached the window";
    EXPECT_TRUE(WidgetPaintInternals::catchesUpdates(swatch));
    WidgetPaintInternals::catchUpdates(swatch, false);
    swatch.update();
    QCoreApplication::processEvents();
    EXPECT_GT(stopper->draws, draws) << "let go, its updates mark the window again";
}

// Qt warns of a recursive repaint and drops the catch when it paints a
// caught widget; render() lets it go while it paints.
TEST_F(WidgetPaintTest, RenderingLetsACaughtWidgetGoWhileItPaints)
{
    Warnings warnings;
    WidgetPaintInternals::catchUpdates(swatch, true);
    QImage plain = blank(holder.size());
    holder.render(&plain, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_FALSE(Warnings::seen.isEmpty()) << "Qt warns";
    EXPECT_FALSE(WidgetPaintInternals::catchesUpdates(swatch)) << "and drops the catch";

    WidgetPaintInternals::catchUpdates(swatch, true);
    Warnings::seen.clear();
    QImage image = blank(holder.size());
    WidgetPaintInternals::render(holder, image, QPoint(), QRegion(holder.rect()));
    EXPECT_TRUE(Warnings::seen.isEmpty()) << Warnings::seen.join(u'\n').toStdString();
    EXPECT_TRUE(WidgetPaintInternals::catchesUpdates(swatch));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::red));
}

// A region's top left corner lands at the offset render() is given; render
// here puts the view's origin there.
TEST_F(WidgetPaintTest, ARegionRendersAtItsOwnCorner)
{
    QImage direct = blank(QSize(100, 100));
    swatch.render(&direct, QPoint(50, 50), QRegion(20, 10, 10, 10), QWidget::DrawChildren);
    EXPECT_EQ(direct.pixelColor(50, 50), QColor(Qt::red)) << "the corner of the region";
    EXPECT_EQ(direct.pixelColor(75, 65), QColor(Qt::transparent));

    QImage placed = blank(QSize(100, 100));
    WidgetPaintInternals::render(swatch, placed, QPoint(10, 20), QRegion(20, 10, 10, 10));
    EXPECT_EQ(placed.pixelColor(35, 35), QColor(Qt::red));
    EXPECT_EQ(placed.pixelColor(25, 25), QColor(Qt::transparent));
}

// render() of a widget under an effect of its own paints nothing of it;
// render() of the widget holding it draws it through the effect.
TEST_F(WidgetPaintTest, AnEffectIsRenderedThroughItsHolder)
{
    auto* fade = new QGraphicsOpacityEffect;
    fade->setOpacity(0.5);
    swatch.setGraphicsEffect(fade);
    QImage itself = blank(swatch.size());
    swatch.render(&itself, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(itself.pixel(5, 5)), 0) << "rendered itself, it is left out";
    QImage held = blank(holder.size());
    holder.render(&held, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_NEAR(qAlpha(held.pixel(15, 15)), 128, 2) << "its holder draws it";
}

// A child whose updates are off is left out of its holder's picture, and
// the attribute alone asks for no repaint.
TEST_F(WidgetPaintTest, RenderingLeavesOutAWidget)
{
    QImage image = blank(holder.size());
    const int draws = stopper->draws;
    WidgetPaintInternals::render(holder, image, QPoint(), QRegion(holder.rect()), &swatch);
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::transparent));
    EXPECT_TRUE(swatch.updatesEnabled());
    QCoreApplication::processEvents();
    EXPECT_EQ(stopper->draws, draws) << "nothing was marked to repaint";
    WidgetPaintInternals::render(holder, image, QPoint(), QRegion(holder.rect()));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::red));
}
