#pragma once

#include <QFont>
#include <QString>

namespace vt::CinemaFont {

// The application font at a size given in the player's points (one point is
// one device-independent pixel at 96 dpi).
QFont font(double size, QFont::Weight weight = QFont::Normal);

struct FittedLine {
    QFont font;
    QString text;
    double scale = 1;
};

// One line of outside text in `width`: the font shrinks step by step down to
// `minimumScale` of its size while the text is too wide, then the text is
// cut with an ellipsis.
FittedLine fit(const QString& text, const QFont& font, double width, double minimumScale = 1);

} // namespace vt::CinemaFont
