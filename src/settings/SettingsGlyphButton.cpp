/*
 * Provides a button that paints just a centred symbol, and a push button in the settings font.
 */
#include "SettingsGlyphButton.h"

#include "SettingsAppearance.h"
#include "SettingsLook.h"

#include "raster/SymbolImage.h"

#include <QPainter>

namespace vt {

SettingsGlyphButton::SettingsGlyphButton(const QString& symbol, int side, double glyph, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_glyph(glyph)
{
    setFixedSize(side, side);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
}

void SettingsGlyphButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (isDown()) {
        painter.setOpacity(0.65);
    }
    const SettingsLook& look = SettingsLook::of(this);
    // Centres the glyph in the fixed square: with side 22 and glyph 12 it starts at 5.
    const QRectF glyph((width() - m_glyph) / 2, (height() - m_glyph) / 2, m_glyph, m_glyph);
    SymbolImage::paint(painter, m_symbol, glyph, look.color(SettingsAppearance::secondary()));
}

SettingsPushButton::SettingsPushButton(const QString& title, QWidget* parent) : QPushButton(title, parent)
{
    // In a dialog a push button is auto-default unless told otherwise, and Enter would press it
    // while it has the focus.
    setAutoDefault(false);
    setFont(SettingsAppearance::font(13));
}

} // namespace vt
