/*
 * Draws a fixed set of named symbols from vector paths held in em units, so that one table serves
 * every point size. The table is built on first use and searched by name; painting scales the em
 * units by the point size and centres the symbol's box in the given rectangle. Making an image is
 * the same painting on a transparent canvas with a margin. An unknown name is no error: it gives
 * an empty size, a null image or false.
 */
#include "SymbolImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace vt {

namespace {

// A glyph in em units: a box, a filled outline and strokes drawn with round
// caps. Filled outlines get a thin round-joined edge so corners soften.
struct Glyph {
    const char* name;
    // Gives the reported size and the centring. Nothing is clipped to it, so the paths have to be
    // laid out to fit.
    QSizeF box;
    QPainterPath fill;
    QPainterPath stroke;
    double strokeWidth = 0.1;
};

// Pen width around filled outlines. Half of it, 0.035, falls outside the path, which is why the
// triangles are inset by edge / 2.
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
    // Closing gives the first corner a round join like the others, where an open path would end in
    // two caps.
    path.closeSubpath();
    return path;
}

// A triangle pointing right (or left) inside the given box, inset for the
// rounding edge.
QPainterPath arrowHead(double left, double top, double width, double height, bool right)
{
    // With a left of 0 and a width of 0.66, the corners lie at 0.035 and 0.625, and the pen brings
    // the shape back out to 0 and 0.66.
    const double i = edge / 2;
    if (right) {
        return polygon({{left + i, top + i}, {left + width - i, top + height / 2}, {left + i, top + height - i}});
    }
    return polygon({{left + width - i, top + i}, {left + i, top + height / 2}, {left + width - i, top + height - i}});
}

// Two open halves, the second begun with moveTo so that no line joins them. Each ends under an
// arrowhead: the upper at x 0.84, where the right head's box starts at 0.80.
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

QPainterPath repeatHeads()
{
    // A head is centred on its line: 0.05 + 0.32 / 2 = 0.21, the height of the loop's upper run.
    // Move one and the other must follow.
    QPainterPath path = arrowHead(0.80, 0.05, 0.24, 0.32, true);
    path.addPath(arrowHead(0.06, 0.49, 0.24, 0.32, false));
    return path;
}

std::vector<Glyph> buildGlyphs()
{
    std::vector<Glyph> glyphs;
    const double i = edge / 2;

    glyphs.push_back({"play.fill", {0.72, 0.82}, polygon({{i, i}, {0.72 - i, 0.41}, {i, 0.82 - i}}), {}});

    QPainterPath pause;
    pause.addRoundedRect(QRectF(0.0, 0.0, 0.22, 0.82), 0.05, 0.05);
    // The bars stand 0.40 - 0.22 = 0.18 apart, and the pen takes 0.035 from each side, which
    // leaves a gap of 0.11.
    pause.addRoundedRect(QRectF(0.40, 0.0, 0.22, 0.82), 0.05, 0.05);
    glyphs.push_back({"pause.fill", {0.62, 0.82}, pause, {}});

    QPainterPath backward = arrowHead(0.0, 0.0, 0.66, 0.72, false);
    // The boxes overlap by 0.04, but the inset outlines do not: one ends at 0.625 and the next
    // starts at 0.655. Only their pen edges meet.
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

    // A copy of the loop, extended by the strokes of the digit; the plain repeat symbol keeps its
    // own path.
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
    // The ellipse is made around the origin because the rotation applies first: it tilts about its
    // own centre and is then moved to the stem's foot.
    note.addPath(QTransform().translate(0.19, 0.74).rotate(-20).map(head));
    // Stem, flag and head overlap, and the default odd-even rule would leave holes there.
    note.setFillRule(Qt::WindingFill);
    glyphs.push_back({"music.note", {0.64, 0.90}, note, {}});

    return glyphs;
}

const std::vector<Glyph>& glyphs()
{
    // Never changed once built, so the pointers find() returns stay valid.
    static const std::vector<Glyph> table = buildGlyphs();
    return table;
}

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

QSizeF SymbolImage::size(QStringView name, double pointSize)
{
    const Glyph* glyph = find(name);
    return glyph ? glyph->box * pointSize : QSizeF();
}

bool SymbolImage::paint(QPainter& painter, QStringView name, const QRectF& rect, double pointSize, const QColor& color)
{
    const Glyph* glyph = find(name);
    // Written as a negation so that NaN is refused too, which a test for <= 0 would let through.
    if (!glyph || !(pointSize > 0)) {
        return false;
    }
    const QSizeF box = glyph->box * pointSize;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Moved before scaling, since the rectangle is in the painter's units: a box 14.4 wide in a
    // rectangle of 40 starts at 12.8. The rectangle only places the symbol and does not resize it.
    painter.translate(rect.center().x() - box.width() / 2, rect.center().y() - box.height() / 2);
    painter.scale(pointSize, pointSize);
    if (!glyph->fill.isEmpty()) {
        painter.setPen(QPen(color, edge, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(color);
        painter.drawPath(glyph->fill);
    }
    if (!glyph->stroke.isEmpty()) {
        painter.setPen(QPen(color, glyph->strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The fill above may have left a brush set, which would fill the open lines.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(glyph->stroke);
    }
    painter.restore();
    return true;
}

QImage SymbolImage::image(QStringView name, double pointSize, const QColor& color, double devicePixelRatio)
{
    const QSizeF box = size(name, pointSize);
    // Also catches unknown names, whose size is invalid and so counts as empty.
    if (box.isEmpty() || !(devicePixelRatio > 0)) {
        return {};
    }
    // A pixel of margin on each side for the softened edges.
    const QSize pixels(int(std::ceil((box.width() + 2) * devicePixelRatio)),
                       int(std::ceil((box.height() + 2) * devicePixelRatio)));
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so that it draws in logical units. At a ratio of 2, a box
    // 14.4 wide takes (14.4 + 2) * 2 = 32.8, so 33 pixels.
    out.setDevicePixelRatio(devicePixelRatio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    paint(painter, name, QRectF(QPointF(0, 0), box + QSizeF(2, 2)), pointSize, color);
    return out;
}

} // namespace vt
