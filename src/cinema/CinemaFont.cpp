/*
 * Makes fonts from player sizes and fits one line of text to a width, first by shrinking, then by
 * eliding.
 */
#include "CinemaFont.h"

#include "core/BoundedText.h"

#include <QApplication>
#include <QFontMetricsF>

#include <algorithm>

namespace vt::CinemaFont {

QFont font(double size, QFont::Weight weight)
{
    QFont f = QApplication::font();
    // Pixels at 96 dpi become points: 16 gives 12.
    f.setPointSizeF(std::max(size, 1.0) * 72.0 / 96.0);
    f.setWeight(weight);
    return f;
}

FittedLine fit(const QString& text, const QFont& base, double width, double minimumScale)
{
    const QString shown = boundedText(text);
    FittedLine line{base, shown, 1};
    const double baseSize = base.pointSizeF();
    const double floor = std::clamp(minimumScale, 0.01, 1.0);
    // Font metrics do not scale exactly with the size, so measure each step.
    while (QFontMetricsF(line.font).horizontalAdvance(line.text) > width && line.scale > floor) {
        // With a minimum of 0.88 the scales tried are 1, 0.95, 0.9 and 0.88; the floor ends the
        // loop.
        line.scale = std::max(line.scale - 0.05, floor);
        line.font.setPointSizeF(baseSize * line.scale);
    }
    line.text = QFontMetricsF(line.font).elidedText(shown, Qt::ElideRight, std::max(width, 0.0));
    return line;
}

} // namespace vt::CinemaFont
