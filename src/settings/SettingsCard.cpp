/*
 * Draws the rounded card behind a settings group and builds the titled group around it. A group
 * passes added widgets on to its card's column, and the card paints its surface beneath them. The
 * painting is static and takes its look as an argument, so another widget can wear the same
 * surface without being a card.
 */
#include "SettingsCard.h"

#include "SettingsLook.h"
#include "SettingsText.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vt {

using namespace SettingsAppearance;

SettingsCard::SettingsCard(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SettingsCard::paintSurface(QPainter& painter, const QRectF& rect, const SettingsLook& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.fillPath(shape, withOpacity(look.color(card()), look.glass() ? Opacity::cardGlass : 1));
    // Stroked inside the border.
    const QRectF inner = rect.adjusted(0.25, 0.25, -0.25, -0.25);
    // The path is inset by half the 0.5 pen, so the stroke covers 0 to 0.5 inside the rectangle
    // and is not clipped at the widget's edge. The radius shrinks by the same 0.25 to keep both
    // curves concentric.
    QPainterPath outlinePath;
    outlinePath.addRoundedRect(inner, cornerRadius - 0.25, cornerRadius - 0.25);
    painter.setPen(
        QPen(withOpacity(look.color(outline()), look.glass() ? Opacity::outlineGlass : Opacity::outlineSolid), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outlinePath);
    painter.restore();
}

void SettingsCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSurface(painter, QRectF(rect()), SettingsLook::of(this));
}

SettingsGroup::SettingsGroup(const QString& title, QWidget* parent)
    : QWidget(parent), m_title(SettingsText::label(title, 13, QFont::DemiBold)), m_card(new SettingsCard)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    m_title->setContentsMargins(4, 0, 0, 0);
    // Title and card are made without a parent; adding them to the layout hands their ownership to
    // this group.
    layout->addWidget(m_title);
    layout->addWidget(m_card);
}

void SettingsGroup::addWidget(QWidget* widget)
{
    m_card->contentLayout()->addWidget(widget);
}

QString SettingsGroup::title() const
{
    return m_title->text();
}

} // namespace vt
