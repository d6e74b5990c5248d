#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace vt::test {

// View tests render offscreen; with VT_VIEW_SHOTS naming a folder they also
// write what they rendered there as PNG, for a person to look at.
void saveViewShot(const QImage& image, const QString& name);

// Renders a widget at its current size over a dark backdrop, as the player
// window's background would sit behind it.
QImage renderView(QWidget& view, const QColor& backdrop = QColor(24, 28, 40));

// The fonts view tests measure with: DejaVu Sans at 96 dpi.
void useTestFont();

} // namespace vt::test
