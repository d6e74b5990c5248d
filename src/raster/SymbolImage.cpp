/*
 * Draws small named symbols in any colour and size, with geometry written in code instead of
 * loaded from files. A table built on first use maps each name to a glyph, which holds either
 * outlines in em units or a routine working in a 24-unit square. Lookups, size queries and
 * painting go through that one table, so a name that is listed can also be measured and painted.
 * Painting centres the glyph's box on a rectangle, scales the painter to the glyph's units and
 * restores it afterwards. The image form measures first, then paints into a transparent picture
 * with a small margin.
 */
#include "SymbolImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vt {

namespace {

// A glyph in em units: a box, a filled outline and strokes drawn with round
// caps. Filled outlines get a thin round-joined edge so corners soften. A
// glyph that needs more than outlines (dashes, several pen widths, text) is
// drawn instead by its own routine in a 24 x 24 design square, its box one
// em square.
using Routine = void (*)(QPainter&, const QColor&);

struct Glyph {
    const char* name;
    // In ems, so the size on screen is this times the point size: 0.72 × 0.82 at 20 points covers
    // 14.4 × 16.4.
    QSizeF box;
    QPainterPath fill;
    QPainterPath stroke;
    double strokeWidth = 0.1;
    // When set, paint() calls this and ignores the fill and stroke paths.
    Routine draw = nullptr;
};

// Pen width in ems round filled outlines. Half of it, 0.035 em, falls outside the path, which is
// why arrow heads are inset by edge / 2.
constexpr double edge = 0.07;

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        if (first) {
            path.moveTo(p);
            first = false;
        } else {
            path.lineTo(p);
        }
    }
    path.closeSubpath();
    return path;
}

// A triangle pointing right (or left) inside the given box, inset for the
// rounding edge.
QPainterPath arrowHead(double left, double top, double width, double height, bool right)
{
    // With the inset, the pen's outer half ends at the given box. A head at left 0.80, 0.24 wide,
    // has its tip at 1.005, and the round join carries it to 1.04.
    const double i = edge / 2;
    if (right) {
        return polygon({{left + i, top + i}, {left + width - i, top + height / 2}, {left + i, top + height - i}});
    }
    return polygon({{left + width - i, top + i}, {left + i, top + height / 2}, {left + width - i, top + height - i}});
}

// Two open halves, the upper running right and the lower running left, with gaps where they would
// otherwise meet. The straight ends run a little way under the arrow heads, so no gap shows
// between line and head.
QPainterPath repeatLoop()
{
    QPainterPath path;
    path.moveTo(0.07, 0.47);
    path.lineTo(0.07, 0.36);
    path.quadTo(0.07, 0.21, 0.22, 0.21);
    path.lineTo(0.84, 0.21);
    path.moveTo(1.03, 0.39);
    path.lineTo(1.03, 0.50);
    path.quadTo(1.03, 0.65, 0.88, 0.65);
    path.lineTo(0.26, 0.65);
    return path;
}

// Each head is centred on its line of the loop: 0.05 + 0.32 / 2 = 0.21 above and 0.49 + 0.32 / 2 =
// 0.65 below. Moving a line means moving its head too.
QPainterPath repeatHeads()
{
    QPainterPath path = arrowHead(0.80, 0.05, 0.24, 0.32, true);
    path.addPath(arrowHead(0.06, 0.49, 0.24, 0.32, false));
    return path;
}

// Widths are in the units of the 24-unit square, so the default 2 comes out as a twelfth of the
// point size.
QPen stroke(const QColor& color, double width = 2)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Leaves its pen and the empty brush set on the painter. Some routines draw further lines with
// that pen, and those that fill shapes afterwards have to set pen and brush again.
void strokePath(QPainter& p, const QPainterPath& path, const QColor& color, double width = 2)
{
    p.setPen(stroke(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Fills without a pen, so the shape keeps exactly its given size, unlike the outline glyphs, which
// grow by half of the edge.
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

void gear(QPainter& p, const QColor& c)
{
    QPainterPath outline;
    const int teeth = 8;
    const QPointF centre(12, 12);
    for (int i = 0; i < teeth * 2; ++i) {
        const double angle = i * std::numbers::pi / teeth;
        const double r = (i % 2 == 0) ? 10.5 : 8.0;
        // Even steps are teeth, odd ones the valleys between. Steps are 22.5° apart and each flat
        // spans about 8.7° to either side, leaving some 5° for the slope: the first tooth ends at
        // 8.7° and the next valley starts at 13.8°.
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
    body.cubicTo(21.5, 6.5, 17.5, 2.5, 12, 2.5);
    strokePath(p, body, c, 1.8);
    // The outline's pen and empty brush are still set here; without this change the dots would
    // come out as rings.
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
    // Dash lengths count in pen widths: 1.2 × 1.6 = 1.92 units drawn and 2.2 × 1.6 = 3.52 skipped.
    // The round caps add 0.8 at each end of a dash, so the visible gap is 1.92.
    dotted.setDashPattern({1.2, 2.2});
    p.setPen(dotted);
    p.drawLine(b, d);
    strokePath(p, lines, c, 1.6);
    // The discs come last so that they cover the ends of the lines.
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
            // The second row is shifted by half a key step. Its last key runs from 5 + 12 + 1.5 =
            // 18.5 to 20.4, just inside the frame's line, whose inner side is at 20.7.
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
    // The mark is cut out of the disc, not painted over it, so whatever lies behind shows through
    // and a single colour is enough.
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
    // Only the visible part of the rear frame is traced, clockwise from the front frame's top side
    // at (7.5, 8) to its right side at (16.5, 16). Nothing has to be erased where the front one
    // covers it. Negative sweeps turn clockwise in Qt.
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
    // Uses the pen that strokePath left set, so the divider matches the frame.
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
    // Subtraction works on areas, and a bare line has none, so the tick is first turned into the
    // outline of a 2.4-unit stroke.
    QPainterPathStroker stroker;
    stroker.setWidth(2.4);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    fillPath(p, disc.subtracted(stroker.createStroke(tick)), c);
}

// Adds a closed triangle to the path, `size` high and wide but reaching 0.4 of it left of `centre`
// and 0.6 right. Size 6 at x 11.5 covers 9.1 to 15.1, which is close to centred on 12.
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
    fillPath(p, roundedRect(QRectF(2, 4.5, 20, 15), 4).subtracted(play), c);
}

void waveform(QPainter& p, const QColor& c)
{
    p.setPen(stroke(c, 2));
    const double heights[] = {4, 9, 15, 7, 12, 5};
    for (int i = 0; i < 6; ++i) {
        const double x = 4.5 + i * 3;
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
    p.setPen(stroke(c, 1.8));
    p.drawLine(QPointF(12, 13), QPointF(12, 21.5));
}

void textformatSize(QPainter& p, const QColor& c)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Pixel sizes are scaled by the painter like any other length here, so the letters grow with
    // the symbol; a point size would also depend on the device's resolution.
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
    // At size 10 the triangle spans 7 to 17 vertically, the same as the two bars.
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
    // From the left post at (8, 7.5) over the top to (16, 7.5): a start of 180° is the left side,
    // and the negative sweep goes clockwise. A positive one would hang the bow downwards.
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

// The order of the entries is the order names() reports. Names should stay unique, since find()
// stops at the first match, and plain Latin-1, since they are read as such.
std::vector<Glyph> buildGlyphs()
{
    std::vector<Glyph> glyphs;
    const double i = edge / 2;

    glyphs.push_back({"play.fill", {0.72, 0.82}, polygon({{i, i}, {0.72 - i, 0.41}, {i, 0.82 - i}}), {}});

    QPainterPath pause;
    pause.addRoundedRect(QRectF(0.0, 0.0, 0.22, 0.82), 0.05, 0.05);
    pause.addRoundedRect(QRectF(0.40, 0.0, 0.22, 0.82), 0.05, 0.05);
    glyphs.push_back({"pause.fill", {0.62, 0.82}, pause, {}});

    // The insets leave 0.03 em between the two heads (0.625 to 0.655), which the edge pen, 0.035
    // em from either side, closes. The box is 0.62 + 0.66 = 1.28 wide.
    QPainterPath backward = arrowHead(0.0, 0.0, 0.66, 0.72, false);
    backward.addPath(arrowHead(0.62, 0.0, 0.66, 0.72, false));
    glyphs.push_back({"backward.fill", {1.28, 0.72}, backward, {}});

    QPainterPath forward = arrowHead(0.0, 0.0, 0.66, 0.72, true);
    forward.addPath(arrowHead(0.62, 0.0, 0.66, 0.72, true));
    glyphs.push_back({"forward.fill", {1.28, 0.72}, forward, {}});

    QPainterPath shuffleLines;
    shuffleLines.moveTo(0.05, 0.22);
    shuffleLines.lineTo(0.22, 0.22);
    shuffleLines.cubicTo(0.50, 0.22, 0.56, 0.64, 0.86, 0.64);
    shuffleLines.moveTo(0.05, 0.64);
    shuffleLines.lineTo(0.22, 0.64);
    shuffleLines.cubicTo(0.50, 0.64, 0.56, 0.22, 0.86, 0.22);
    QPainterPath shuffleHeads = arrowHead(0.82, 0.06, 0.24, 0.32, true);
    shuffleHeads.addPath(arrowHead(0.82, 0.48, 0.24, 0.32, true));
    glyphs.push_back({"shuffle", {1.1, 0.86}, shuffleHeads, shuffleLines});

    glyphs.push_back({"repeat", {1.1, 0.86}, repeatHeads(), repeatLoop()});

    // A copy of the loop with the digit added as another open piece, so it shares the loop's
    // stroke width.
    QPainterPath one = repeatLoop();
    one.moveTo(0.50, 0.36);
    one.lineTo(0.57, 0.32);
    one.lineTo(0.57, 0.54);
    glyphs.push_back({"repeat.1", {1.1, 0.86}, repeatHeads(), one});

    QPainterPath note;
    note.addRect(QRectF(0.30, 0.04, 0.08, 0.70));
    note.moveTo(0.34, 0.04);
    note.cubicTo(0.40, 0.20, 0.64, 0.22, 0.60, 0.46);
    note.cubicTo(0.56, 0.34, 0.46, 0.28, 0.34, 0.27);
    note.closeSubpath();
    QPainterPath head;
    head.addEllipse(QPointF(0.0, 0.0), 0.19, 0.13);
    // The ellipse is built round the origin because the rotation applies first, about that point,
    // and the move second. The negative angle lifts its right side towards the stem.
    note.addPath(QTransform().translate(0.19, 0.74).rotate(-20).map(head));
    // Stem, flag and head overlap. The default odd-even rule would leave holes there; all three
    // run the same way round, so winding fills them.
    note.setFillRule(Qt::WindingFill);
    glyphs.push_back({"music.note", {0.64, 0.90}, note, {}});

    const std::pair<const char*, Routine> routines[] = {
        {"gearshape", gear},
        {"paintpalette", palette},
        {"point.3.connected.trianglepath.dotted", connected},
        {"command", command},
        {"keyboard", keyboard},
        {"info", info},
        {"info.circle.fill", infoCircleFill},
        {"menubar.rectangle", menubarRectangle},
        {"dock.rectangle", dockRectangle},
        {"rectangle.on.rectangle", rectangleOnRectangle},
        {"rectangle.split.2x1", rectangleSplit},
        {"rectangle.portrait", rectanglePortrait},
        {"checkmark.circle.fill", checkmarkCircleFill},
        {"play.rectangle", playRectangle},
        {"play.rectangle.fill", playRectangleFill},
        {"waveform", waveform},
        {"text.alignleft", textAlignLeft},
        {"text.word.spacing", textWordSpacing},
        {"pin.fill", pinFill},
        {"textformat.size", textformatSize},
        {"playpause.fill", playPauseFill},
        {"xmark.circle.fill", xmarkCircleFill},
        {"lock.fill", lockFill},
        {"info.circle", infoCircle},
    };
    for (const auto& [name, draw] : routines) {
        glyphs.push_back({.name = name, .box = {1, 1}, .draw = draw});
    }
    return glyphs;
}

// Built once, on the first call, and never changed afterwards, so pointers to its entries stay
// valid.
const std::vector<Glyph>& glyphs()
{
    static const std::vector<Glyph> table = buildGlyphs();
    return table;
}

// Exact, case-sensitive match by linear search; gives null for an unknown name, which callers
// check.
const Glyph* find(QStringView name)
{
    for (const Glyph& glyph : glyphs()) {
        if (name == QLatin1StringView(glyph.name)) {
            return &glyph;
        }
    }
    return nullptr;
}

} // namespace

const QStringList& SymbolImage::names()
{
    static const QStringList list = [] {
        QStringList out;
        for (const Glyph& glyph : glyphs()) {
            out.append(QString::fromLatin1(glyph.name));
        }
        return out;
    }();
    return list;
}

bool SymbolImage::exists(QStringView name)
{
    return find(name) != nullptr;
}

// In the same units as `pointSize`. An unknown name gives an invalid size, which counts as empty;
// image() relies on that.
QSizeF SymbolImage::size(QStringView name, double pointSize)
{
    const Glyph* glyph = find(name);
    return glyph ? glyph->box * pointSize : QSizeF();
}

// The rectangle only sets the centre: the glyph is neither fitted nor clipped to it. Returns
// false, with the painter untouched, for an unknown name or a size that isn't above zero; written
// as a negation, the test also rejects NaN.
bool SymbolImage::paint(QPainter& painter, QStringView name, const QRectF& rect, double pointSize, const QColor& color)
{
    const Glyph* glyph = find(name);
    if (!glyph || !(pointSize > 0)) {
        return false;
    }
    const QSizeF box = glyph->box * pointSize;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Moves the origin to the top left of the centred box. A 12.8 × 7.2 box in a 40 × 20 rectangle
    // at the origin starts at (13.6, 6.4).
    painter.translate(rect.center().x() - box.width() / 2, rect.center().y() - box.height() / 2);
    if (glyph->draw) {
        painter.scale(pointSize / 24, pointSize / 24);
        glyph->draw(painter, color);
        painter.restore();
        return true;
    }
    // From here one unit is one em, so the pen widths below, also in ems, thicken with the symbol.
    painter.scale(pointSize, pointSize);
    if (!glyph->fill.isEmpty()) {
        painter.setPen(QPen(color, edge, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(color);
        painter.drawPath(glyph->fill);
    }
    if (!glyph->stroke.isEmpty()) {
        painter.setPen(QPen(color, glyph->strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(glyph->stroke);
    }
    painter.restore();
    return true;
}

// Takes the shorter side as the em, not as the limit of the box: in a 20 × 20 rectangle a glyph
// 1.28 ems wide is drawn 25.6 wide.
bool SymbolImage::paint(QPainter& painter, QStringView name, const QRectF& rect, const QColor& color)
{
    if (rect.isEmpty()) {
        return false;
    }
    return paint(painter, name, rect, std::min(rect.width(), rect.height()), color);
}

// Gives a null image for an unknown name, an empty size or a ratio that isn't positive. A 14.4 ×
// 16.4 box at ratio 2 needs 32.8 × 36.8 pixels with its margin, rounded up to 33 × 37.
QImage SymbolImage::image(QStringView name, double pointSize, const QColor& color, double devicePixelRatio)
{
    const QSizeF box = size(name, pointSize);
    if (box.isEmpty() || !(devicePixelRatio > 0)) {
        return {};
    }
    // A pixel of margin on each side for the softened edges.
    const QSize pixels(int(std::ceil((box.width() + 2) * devicePixelRatio)),
                       int(std::ceil((box.height() + 2) * devicePixelRatio)));
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that painting below uses logical units and the ratio is
    // applied once.
    out.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds uninitialised pixels, and the glyph covers only some of them.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // The rectangle is the box plus the margin, so centring leaves one logical unit free on each
    // side.
    paint(painter, name, QRectF(QPointF(0, 0), box + QSizeF(2, 2)), pointSize, color);
    return out;
}

} // namespace vt
