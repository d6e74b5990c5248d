/*
 * Draws a logo of two bubbles and supplies the fixed brand colours. drawLogo maps the design space
 * onto the target rectangle and paints one bubble shape twice, each time moved and tilted by
 * drawBubbleAt. The icon engine runs the same drawing on a transparent image, for direct paints
 * and pixmaps alike. The colours are function-local statics, built on first use, so palette() can
 * copy them at any time.
 */
#include "AppBrand.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <cmath>

namespace vt::AppBrand {

const QColor& electricBlue()
{
    static const QColor value = QColor::fromRgb(0, 111, 255);
    return value;
}

const QColor& iceBlue()
{
    static const QColor value = QColor::fromRgb(211, 230, 255);
    return value;
}

const QColor& deepCobalt()
{
    static const QColor value = QColor::fromRgb(0, 54, 125);
    return value;
}

const QColor& onyxBlack()
{
    static const QColor value = QColor::fromRgb(17, 17, 17);
    return value;
}

const ArtworkPalette& palette()
{
    static const ArtworkPalette value{deepCobalt(), electricBlue(), iceBlue()};
    return value;
}

namespace {

constexpr double designWidth = 224;
constexpr double designHeight = 174;

// One bubble in its own coordinates: a 92 x 92 square with corners of radius
// 22 and a tail below its bottom edge, with the face cut out.
void drawBubble(QPainter& painter)
{
    QPainterPath outline;
    outline.moveTo(0, 22);
    outline.quadTo(0, 0, 22, 0);
    outline.lineTo(70, 0);
    outline.quadTo(92, 0, 92, 22);
    outline.lineTo(92, 75);
    outline.quadTo(92, 115, 40, 140);
    outline.quadTo(20, 148, 15, 134);
    outline.quadTo(12, 125, 26, 117);
    outline.quadTo(53, 101, 54, 92);
    outline.lineTo(22, 92);
    outline.quadTo(0, 92, 0, 70);
    outline.closeSubpath();
    outline.setFillRule(Qt::WindingFill);
    painter.fillPath(outline, painter.brush());

    // Clear erases the pixels under the face, so the black passed below has no effect on the
    // result. The mode stays set on return; the restore() in drawBubbleAt undoes it, or the second
    // bubble would erase instead of paint.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    QPainterPath face;
    face.addEllipse(QRectF(24, 29, 16, 16));
    face.addEllipse(QRectF(52, 29, 16, 16));
    QPainterPath mouth;
    mouth.moveTo(35, 57);
    // The upper lip sags to y = 62.5 at x = 46, halfway between its ends at 57 and its control
    // point at 68, while the lower lip reaches 78.
    mouth.quadTo(46, 68, 57, 57);
    mouth.quadTo(57, 78, 46, 78);
    mouth.quadTo(35, 78, 35, 57);
    mouth.closeSubpath();
    face.addPath(mouth);
    face.setFillRule(Qt::WindingFill);
    painter.fillPath(face, Qt::black);
}

void drawBubbleAt(QPainter& painter, double x, double degrees)
{
    painter.save();
    // Qt applies the last transform first: the bubble's point (46, 70) moves to the origin, turns
    // there and lands at (x, 82). For x = 58 the untilted body spans 12 to 104.
    painter.translate(x, 82);
    painter.rotate(degrees);
    painter.translate(-46, -70);
    drawBubble(painter);
    painter.restore();
}

// Renders the logo on every paint; the cut-outs are made in an image of its
// own, so they never erase what the icon is drawn over.
class LogoIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // At ratio 2 a 22 x 17 rectangle is rendered as 44 x 34 pixels, then drawn back into the
        // logical rectangle at full sharpness.
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QImage logo = render(rect.size(), ratio, colorFor(mode));
        painter->drawImage(rect, logo);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        return QPixmap::fromImage(render(size, 1, colorFor(mode)));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new LogoIconEngine; }
    QString key() const override { return QStringLiteral("VersetideLogo"); }

private:
    static QColor colorFor(QIcon::Mode mode)
    {
        // Read at each call, so a changed palette shows at the next paint.
        const QPalette palette = QGuiApplication::palette();
        const auto group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
        return palette.color(group, QPalette::WindowText);
    }

    static QImage render(const QSize& size, double ratio, const QColor& color)
    {
        QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        // An empty size gives a null image, which a painter cannot open.
        if (image.isNull()) {
            return image;
        }
        image.fill(Qt::transparent);
        QPainter painter(&image);
        drawLogo(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())), color);
        painter.end();
        // Set only after drawing: drawLogo was given the size in real pixels, and an earlier ratio
        // would scale the logo twice.
        image.setDevicePixelRatio(ratio);
        return image;
    }
};

} // namespace

bool drawLogo(QPainter* painter, const QRectF& rect, const QColor& color)
{
    if (!painter || !painter->isActive()) {
        return false;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->translate(rect.topLeft());
    // The axes scale separately, so a rectangle of another shape stretches the logo. At 22 x 17
    // both factors are about 0.098.
    painter->scale(rect.width() / designWidth, rect.height() / designHeight);
    drawBubbleAt(*painter, 58, -6);
    drawBubbleAt(*painter, 163, 6);
    painter->restore();
    return true;
}

QIcon menuBarImage()
{
    // The icon takes ownership of the engine.
    QIcon icon(new LogoIconEngine);
    icon.setIsMask(true);
    return icon;
}

} // namespace vt::AppBrand
