#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

namespace vt {

// Plain-text labels of the settings window. Secondary text takes the
// palette's placeholder role, which the window fills with its secondary grey.
namespace SettingsText {

// A plain-text label in the system font at `pixelSize`.
QLabel* label(const QString& text, double pixelSize, QFont::Weight weight = QFont::Normal, bool wraps = false);
// A wrapping note: 12 points, secondary grey.
QLabel* note(const QString& text);
void makeSecondary(QLabel* label);
// A tooltip that shows `text` literally: escaped, inside a rich-text marker,
// so markup in it is never read as markup and escapes never show.
QString toolTip(const QString& text);

} // namespace SettingsText

} // namespace vt
