#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace vt {

// Our own vector glyphs for the symbol names the settings window uses, beside
// the player's (SymbolImage), which serve for the names they share. A glyph
// is drawn into the largest square centred in the rectangle.
namespace SettingsSymbol {

bool exists(const QString& name);
QStringList names();
// Draws nothing for an unknown name.
void paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color);

} // namespace SettingsSymbol

} // namespace vt
