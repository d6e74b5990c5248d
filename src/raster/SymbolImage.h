#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QStringView>

class QPainter;

namespace vt {

// Our own vector glyphs for the symbol names the player's views and the
// settings window use ("play.fill", "repeat.1", "gearshape", ...), one
// drawing per name. A glyph is drawn at a point size like a text glyph: its
// em square is that many pixels.
class SymbolImage {
public:
    static const QStringList& names();
    static bool exists(QStringView name);

    // The glyph's own width and height at a point size; empty for an
    // unknown name.
    static QSizeF size(QStringView name, double pointSize);

    // Draws the glyph centred in `rect`; answers false and draws nothing for
    // an unknown name.
    static bool paint(QPainter& painter, QStringView name, const QRectF& rect, double pointSize, const QColor& color);
    // The same at the point size of the rectangle's shorter side; nothing
    // for an empty rectangle.
    static bool paint(QPainter& painter, QStringView name, const QRectF& rect, const QColor& color);

    // The glyph alone in an image of its own size at a device pixel ratio.
    static QImage image(QStringView name, double pointSize, const QColor& color, double devicePixelRatio = 1);
};

} // namespace vt
