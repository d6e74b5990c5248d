/*
 * Draws symbols by name as vector glyphs in a single colour. A table maps each name to a function
 * that draws in a 24 x 24 box, and paint() scales and centres that box in the caller's rectangle.
 * Names that SymbolImage knows go to it first, so an entry here under the same name is not drawn.
 * The glyph functions change pen, brush and font freely and rely on paint() to save and restore
 * the painter around them.
 */
#include "SettingsSymbol.h"

#include "cinema/SymbolImage.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace vt::SettingsSymbol {

namespace {

// Each glyph draws in a 24 x 24 design box.
using Glyph = std::function<void(QPainter&, const QColor&)>;

// The width is in design units and grows with the painter's scale: the default 2 comes out 4 wide
// when a glyph is painted at 48 x 48.
QPen stroke(const QColor& color, double width = 2)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Leaves its pen and the empty brush set on the painter; rectangleSplit() draws its dividing line
// with what remains.
void strokePath(QPainter& p, const QPainterPath& path, const QColor& color, double width = 2)
{
    p.setPen(stroke(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Turns the pen off so that the shape is not widened by half a stroke. A glyph that draws lines
// afterwards has to set a pen again, as pinFill() does.
void fillPath(QPainter& p, const QPainterPath& path, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}

QPainterPath roundedRect(const QRectF& r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Walks 16 flats round the centre, 22.5 degrees apart, alternating between radius 10.5 for a tooth
// and 8 for a gap. Each flat reaches about 8.7 degrees to either side of its angle, which leaves
// about 5.2 degrees for the sloping flank to the next one.
void gear(QPainter& p, const QColor& c)
{
    QPainterPath outline;
    const int teeth = 8;
    const QPointF centre(12, 12);
    for (int i = 0; i < teeth * 2; ++i) {
        const double angle = i * std::numbers::pi / teeth;
        const double r = (i % 2 == 0) ? 10.5 : 8.0;
        const double a0 = angle - std::numbers::pi / (teeth * 2.6);
        const double a1 = angle + std::numbers::pi / (teeth * 2.6);
        const QPointF q0 = centre + QPointF(r * std::cos(a0), r * std::sin(a0));
        const QPointF q1 = centre + QPointF(r * std::cos(a1), r * std::sin(a1));
        if (i == 0) {
            outline.moveTo(q0);
        } else {
            outline.lineTo(q0);
        }
        outline.lineTo(q1);
    }
    outline.closeSubpath();
    strokePath(p, outline, c, 1.8);
    QPainterPath hub;
    hub.addEllipse(centre, 3.4, 3.4);
    strokePath(p, hub, c, 1.8);
}

void palette(QPainter& p, const QColor& c)
{
    QPainterPath body;
    body.moveTo(12, 2.5);
    body.cubicTo(6, 2.5, 2.5, 7, 2.5, 12);
    body.cubicTo(2.5, 17.5, 7, 21.5, 12, 21.5);
    body.cubicTo(14, 21.5, 14.5, 20, 13.8, 18.6);
    body.cubicTo(13, 17, 14, 15.5, 15.8, 15.5);
    body.lineTo(18, 15.5);
    body.cubicTo(20.5, 15.5, 21.5, 13.8, 21.5, 11.5);
    // The last curve ends on the starting point, so the outline is closed without closeSubpath().
    body.cubicTo(21.5, 6.5, 17.5, 2.5, 12, 2.5);
    strokePath(p, body, c, 1.8);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (const QPointF dot : {QPointF(7.5, 11), QPointF(10, 6.8), QPointF(15, 6.8)}) {
        p.drawEllipse(dot, 1.7, 1.7);
    }
}

void connected(QPainter& p, const QColor& c)
{
    const QPointF a(12, 4), b(4.5, 18.5), d(19.5, 18.5);
    QPainterPath lines;
    lines.moveTo(a);
    lines.lineTo(b);
    lines.moveTo(a);
    lines.lineTo(d);
    QPen dotted = stroke(c, 1.6);
    // Dash lengths count in pen widths: 1.2 and 2.2 at width 1.6 are 1.92 on and 3.52 off. The
    // round caps then add 0.8 to each end of a dash.
    dotted.setDashPattern({1.2, 2.2});
    p.setPen(dotted);
    p.drawLine(b, d);
    strokePath(p, lines, c, 1.6);
    // The discs come last so that they cover the ends of the three lines.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (const QPointF point : {a, b, d}) {
        p.drawEllipse(point, 2.8, 2.8);
    }
}

void command(QPainter& p, const QColor& c)
{
    QPainterPath path;
    // A square with a loop at each corner.
    const double lo = 8.5, hi = 15.5, r = 3.5;
    path.moveTo(lo, hi);
    path.lineTo(lo, lo);
    path.lineTo(hi, lo);
    path.lineTo(hi, hi);
    path.lineTo(lo, hi);
    // The loops are centred at 5 and 19 on both axes, so with half the 1.8 stroke the glyph spans
    // 0.6 to 23.4 and stays inside the design box.
    path.addEllipse(QPointF(lo - r, lo - r), r, r);
    path.addEllipse(QPointF(hi + r, lo - r), r, r);
    path.addEllipse(QPointF(lo - r, hi + r), r, r);
    path.addEllipse(QPointF(hi + r, hi + r), r, r);
    strokePath(p, path, c, 1.8);
}

void keyboard(QPainter& p, const QColor& c)
{
    strokePath(p, roundedRect(QRectF(2.5, 6, 19, 12.5), 2.5), c, 1.6);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Two rows of keys over a space bar.
    for (int row = 0; row < 2; ++row) {
        for (int key = 0; key < 5; ++key) {
            // Keys are 3 apart, and the second row sits 3 lower and 1.5 to the right. Its last key
            // runs from 18.5 to 20.4, just inside the frame, whose right edge is at 21.5.
            p.drawRoundedRect(QRectF(5 + key * 3 + row * 1.5, 8.5 + row * 3, 1.9, 1.9), 0.4, 0.4);
        }
    }
    p.drawRoundedRect(QRectF(7.5, 14.6, 9, 1.9), 0.8, 0.8);
}

void info(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(12, 5.5), 2.1, 2.1);
    p.drawRoundedRect(QRectF(10.2, 9.5, 3.6, 11), 1.2, 1.2);
}

void infoCircleFill(QPainter& p, const QColor& c)
{
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 10.5, 10.5);
    QPainterPath mark;
    mark.addEllipse(QPointF(12, 7.2), 1.7, 1.7);
    mark.addRoundedRect(QRectF(10.5, 10, 3, 8.5), 1, 1);
    // The mark is cut out of the disc rather than painted over it, so whatever lies behind shows
    // through and one colour is enough on any background.
    fillPath(p, disc.subtracted(mark), c);
}

void menubarRectangle(QPainter& p, const QColor& c)
{
    strokePath(p, roundedRect(QRectF(2.5, 4, 19, 16), 3), c, 1.7);
    fillPath(p, roundedRect(QRectF(2.5, 4, 19, 4.5), 1.5), c);
}

void dockRectangle(QPainter& p, const QColor& c)
{
    strokePath(p, roundedRect(QRectF(2.5, 4, 19, 16), 3), c, 1.7);
    fillPath(p, roundedRect(QRectF(6, 15, 12, 2.6), 1.3), c);
}

void rectangleOnRectangle(QPainter& p, const QColor& c)
{
    strokePath(p, roundedRect(QRectF(2.5, 8, 14, 11), 2.5), c, 1.7);
    // The back rectangle is an open path holding just its visible part: it starts at (7.5, 8) on
    // the front one's top edge and ends at (16.5, 16) on its right edge. Were it closed, its line
    // would cross the front rectangle. The arcs sweep by -90 degrees, which is clockwise in Qt.
    QPainterPath back;
    back.moveTo(7.5, 8);
    back.lineTo(7.5, 7.5);
    back.arcTo(QRectF(7.5, 5, 5, 5), 180, -90);
    back.lineTo(19, 5);
    back.arcTo(QRectF(16.5, 5, 5, 5), 90, -90);
    back.lineTo(21.5, 13.5);
    back.arcTo(QRectF(16.5, 11, 5, 5), 0, -90);
    back.lineTo(16.5, 16);
    strokePath(p, back, c, 1.7);
}

void rectangleSplit(QPainter& p, const QColor& c)
{
    strokePath(p, roundedRect(QRectF(2.5, 5, 19, 14), 3), c, 1.7);
    // Uses the pen that strokePath() has just set, so this line must follow it.
    p.drawLine(QPointF(12, 5), QPointF(12, 19));
}

void rectanglePortrait(QPainter& p, const QColor& c)
{
    strokePath(p, roundedRect(QRectF(6, 2.5, 12, 19), 3), c, 1.7);
}

void checkmarkCircleFill(QPainter& p, const QColor& c)
{
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 10.5, 10.5);
    QPainterPath tick;
    tick.moveTo(7, 12.5);
    tick.lineTo(10.5, 16);
    tick.lineTo(17, 8.5);
    // The tick is a bare line without an area to subtract; the stroker turns it into a shape 2.4
    // wide that can be cut from the disc.
    QPainterPathStroker stroker;
    stroker.setWidth(2.4);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    fillPath(p, disc.subtracted(stroker.createStroke(tick)), c);
}

// Adds a triangle pointing right to the path, keeping what the path already holds. It is as wide
// and as high as `size`, with 0.4 of the width left of `centre` and 0.6 right of it.
void playTriangle(QPainterPath& path, const QPointF& centre, double size)
{
    path.moveTo(centre + QPointF(-size * 0.4, -size * 0.5));
    path.lineTo(centre + QPointF(size * 0.6, 0));
    path.lineTo(centre + QPointF(-size * 0.4, size * 0.5));
    path.closeSubpath();
}

void playRectangle(QPainter& p, const QColor& c)
{
    strokePath(p, roundedRect(QRectF(2.5, 5, 19, 14), 3.5), c, 1.7);
    QPainterPath play;
    playTriangle(play, QPointF(11.5, 12), 6);
    fillPath(p, play, c);
}

void playRectangleFill(QPainter& p, const QColor& c)
{
    QPainterPath play;
    playTriangle(play, QPointF(11.5, 12), 6);
    // The triangle becomes a hole in the filled frame, where playRectangle() fills the same
    // triangle inside an outline.
    fillPath(p, roundedRect(QRectF(2, 4.5, 20, 15), 4).subtracted(play), c);
}

void waveform(QPainter& p, const QColor& c)
{
    p.setPen(stroke(c, 2));
    const double heights[] = {4, 9, 15, 7, 12, 5};
    for (int i = 0; i < 6; ++i) {
        const double x = 4.5 + i * 3;
        // Bars are centred on y = 12: the tallest, 15, runs from 4.5 to 19.5 before its round caps
        // add 1 at each end.
        p.drawLine(QPointF(x, 12 - heights[i] / 2), QPointF(x, 12 + heights[i] / 2));
    }
}

void textAlignLeft(QPainter& p, const QColor& c)
{
    p.setPen(stroke(c, 2));
    const double widths[] = {16, 11, 16, 8};
    for (int i = 0; i < 4; ++i) {
        const double y = 5.5 + i * 4.3;
        p.drawLine(QPointF(4, y), QPointF(4 + widths[i], y));
    }
}

void textWordSpacing(QPainter& p, const QColor& c)
{
    p.setPen(stroke(c, 2));
    p.drawLine(QPointF(3, 8), QPointF(9, 8));
    p.drawLine(QPointF(15, 8), QPointF(21, 8));
    p.drawLine(QPointF(3, 16), QPointF(21, 16));
    p.setPen(stroke(c, 1.4));
    p.drawLine(QPointF(12, 5), QPointF(12, 11));
}

void pinFill(QPainter& p, const QColor& c)
{
    QPainterPath head;
    head.addRoundedRect(QRectF(8, 2.5, 8, 4), 1.5, 1.5);
    head.moveTo(9, 6);
    head.lineTo(15, 6);
    head.lineTo(17.5, 13);
    head.lineTo(6.5, 13);
    head.closeSubpath();
    fillPath(p, head, c);
    // fillPath() left the painter without a pen, so the needle needs its own.
    p.setPen(stroke(c, 1.8));
    p.drawLine(QPointF(12, 13), QPointF(12, 21.5));
}

void textformatSize(QPainter& p, const QColor& c)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Pixel sizes here are design units too, as the painter's scale applies to text: the letters
    // are 15 and 10 high in font size within the 24 box.
    font.setPixelSize(15);
    p.setFont(font);
    p.setPen(c);
    p.drawText(QRectF(1, 3, 14, 19), Qt::AlignCenter, QStringLiteral("A"));
    font.setPixelSize(10);
    p.setFont(font);
    p.drawText(QRectF(13, 9, 10, 13), Qt::AlignCenter, QStringLiteral("A"));
}

void playPauseFill(QPainter& p, const QColor& c)
{
    QPainterPath play;
    // With size 10 the triangle spans 3.5 to 13.5 across and 7 to 17 down, the same height as the
    // two bars.
    playTriangle(play, QPointF(7.5, 12), 10);
    fillPath(p, play, c);
    fillPath(p, roundedRect(QRectF(15, 7, 2.6, 10), 0.8), c);
    fillPath(p, roundedRect(QRectF(19.2, 7, 2.6, 10), 0.8), c);
}

void xmarkCircleFill(QPainter& p, const QColor& c)
{
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 10, 10);
    QPainterPath cross;
    cross.moveTo(8.5, 8.5);
    cross.lineTo(15.5, 15.5);
    cross.moveTo(15.5, 8.5);
    cross.lineTo(8.5, 15.5);
    // As in checkmarkCircleFill(), the lines need a width before they can be cut from the disc.
    QPainterPathStroker stroker;
    stroker.setWidth(2.2);
    stroker.setCapStyle(Qt::RoundCap);
    fillPath(p, disc.subtracted(stroker.createStroke(cross)), c);
}

void lockFill(QPainter& p, const QColor& c)
{
    fillPath(p, roundedRect(QRectF(5, 10.5, 14, 11), 2.5), c);
    QPainterPath shackle;
    shackle.moveTo(8, 10.5);
    shackle.lineTo(8, 7.5);
    // The arc takes the upper half of an ellipse centred at (12, 7.5), so it starts where the left
    // leg ends and comes down at (16, 7.5) for the right one.
    shackle.arcTo(QRectF(8, 3, 8, 9), 180, -180);
    shackle.lineTo(16, 10.5);
    strokePath(p, shackle, c, 2);
}

void infoCircle(QPainter& p, const QColor& c)
{
    p.setPen(stroke(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    p.setPen(stroke(c, 2));
    p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(12, 7.6), 1.3, 1.3);
}

// The table is built on the first call and kept for the life of the program, so the reference
// stays valid. A new glyph needs an entry here to be found by exists(), names() and paint().
const std::map<QString, Glyph>& glyphs()
{
    static const std::map<QString, Glyph> table{
        {QStringLiteral("gearshape"), gear},
        {QStringLiteral("paintpalette"), palette},
        {QStringLiteral("point.3.connected.trianglepath.dotted"), connected},
        {QStringLiteral("command"), command},
        {QStringLiteral("keyboard"), keyboard},
        {QStringLiteral("info"), info},
        {QStringLiteral("info.circle.fill"), infoCircleFill},
        {QStringLiteral("menubar.rectangle"), menubarRectangle},
        {QStringLiteral("dock.rectangle"), dockRectangle},
        {QStringLiteral("rectangle.on.rectangle"), rectangleOnRectangle},
        {QStringLiteral("rectangle.split.2x1"), rectangleSplit},
        {QStringLiteral("rectangle.portrait"), rectanglePortrait},
        {QStringLiteral("checkmark.circle.fill"), checkmarkCircleFill},
        {QStringLiteral("play.rectangle"), playRectangle},
        {QStringLiteral("play.rectangle.fill"), playRectangleFill},
        {QStringLiteral("waveform"), waveform},
        {QStringLiteral("text.alignleft"), textAlignLeft},
        {QStringLiteral("text.word.spacing"), textWordSpacing},
        {QStringLiteral("pin.fill"), pinFill},
        {QStringLiteral("textformat.size"), textformatSize},
        {QStringLiteral("playpause.fill"), playPauseFill},
        {QStringLiteral("xmark.circle.fill"), xmarkCircleFill},
        {QStringLiteral("lock.fill"), lockFill},
        {QStringLiteral("info.circle"), infoCircle},
    };
    return table;
}

} // namespace

bool exists(const QString& name)
{
    return glyphs().count(name) > 0 || SymbolImage::exists(name);
}

// SymbolImage's names come first, then the table's in sorted order. Nothing is merged, so a name
// present in both is listed twice.
QStringList names()
{
    QStringList out = SymbolImage::names();
    for (const auto& entry : glyphs()) {
        out.append(entry.first);
    }
    return out;
}

void paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color)
{
    // Also true for a negative width or height, so the scale below is always positive.
    if (rect.isEmpty()) {
        return;
    }
    const double side = std::min(rect.width(), rect.height());
    // The player's own glyphs serve here too: one drawing per symbol name.
    if (SymbolImage::exists(name)) {
        SymbolImage::paint(painter, name, rect, side, color);
        return;
    }
    const auto found = glyphs().find(name);
    if (found == glyphs().end()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the design box onto the centred square. For a 40 x 30 rectangle at the origin the side
    // is 30, the shift (5, 0) and the scale 1.25, which puts the design centre (12, 12) at (20,
    // 15).
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / 24, side / 24);
    found->second(painter, color);
    painter.restore();
}

} // namespace vt::SettingsSymbol
