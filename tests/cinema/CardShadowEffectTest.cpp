#include "cinema/CardShadowEffect.h"

#include "support/ImageDifference.h"
#include "support/ViewShots.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vt;

namespace {

// A rounded card in one colour, like the artwork card.
class Card final : public QWidget {
public:
    explicit Card(QWidget* parent) : QWidget(parent) {}
    QColor color = QColor(40, 120, 250);

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 13, 13);
        painter.fillPath(path, color);
    }
};

const QColor shadowColor(0, 0, 0, qRound(0.28 * 255));

} // namespace

TEST(CardShadowEffectTest, LooksLikeQtsDropShadowAndIsMadeOnce)
{
    // The same card in two windows: one with Qt's effect, one with the cached
    // one, at sizes and places of the player's card.
    for (const QRect& geometry : {QRect(47, 35, 218, 218), QRect(30, 22, 141, 141), QRect(60, 40, 120, 80)}) {
        QWidget qtWindow;
        QWidget cachedWindow;
        for (QWidget* window : {&qtWindow, &cachedWindow}) {
            window->resize(320, 320);
        }
        Card qtCard(&qtWindow);
        Card cachedCard(&cachedWindow);
        qtCard.setGeometry(geometry);
        cachedCard.setGeometry(geometry);
        auto* reference = new QGraphicsDropShadowEffect(&qtCard);
        reference->setColor(shadowColor);
        reference->setBlurRadius(28);
        reference->setOffset(0, 8);
        qtCard.setGraphicsEffect(reference);
        auto* cached = new CardShadowEffect(shadowColor, 28, QPointF(0, 8), &cachedCard);
        cachedCard.setGraphicsEffect(cached);

        const QImage expected = test::renderView(qtWindow, Qt::white);
        const QImage shown = test::renderView(cachedWindow, Qt::white);
        test::saveViewShot(shown, QStringLiteral("card-shadow-cached"));
        EXPECT_LE(test::largestDifference(expected, shown), 2) << geometry.width();
        // The shadow is there: darker below the card than beside it.
        EXPECT_LT(qGray(shown.pixel(geometry.center().x(), geometry.bottom() + 8)),
                  qGray(shown.pixel(geometry.center().x(), geometry.top() - 8)) - 5);

        // Repaints copy the picture; a move only moves it.
        test::renderView(cachedWindow, Qt::white);
        cachedCard.move(geometry.topLeft() + QPoint(9, 5));
        qtCard.move(geometry.topLeft() + QPoint(9, 5));
        EXPECT_LE(
            test::largestDifference(test::renderView(qtWindow, Qt::white), test::renderView(cachedWindow, Qt::white)),
            2);
        EXPECT_EQ(cached->renderCount(), 1);
    }
}

TEST(CardShadowEffectTest, ANewLookOrSizeMakesThePictureAnew)
{
    QWidget window;
    window.resize(300, 300);
    Card card(&window);
    card.setGeometry(50, 50, 150, 150);
    auto* cached = new CardShadowEffect(shadowColor, 28, QPointF(0, 8), &card);
    card.setGraphicsEffect(cached);
    EXPECT_EQ(test::renderView(window).pixelColor(125, 125), card.color);

    // Without word from the card its picture stays; invalidate() shows the change.
    card.color = Qt::green;
    EXPECT_NE(test::renderView(window).pixelColor(125, 125), QColor(Qt::green));
    cached->invalidate();
    EXPECT_EQ(test::renderView(window).pixelColor(125, 125), QColor(Qt::green));
    EXPECT_EQ(cached->renderCount(), 2);

    card.resize(100, 100);
    card.color = Qt::red;
    EXPECT_EQ(test::renderView(window).pixelColor(100, 100), QColor(Qt::red));
    EXPECT_EQ(cached->renderCount(), 3);
}
