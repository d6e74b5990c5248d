/*
 * Offers an explanation as a tooltip and, on a click, in a popover. The popover is built anew for
 * each opening and m_popover is set only while one exists, which is how toggle() tells opening
 * from closing. setDetail() keeps the tooltip and an open popover in step.
 */
#include "SettingsInformation.h"

#include "SettingsLook.h"
#include "SettingsPopover.h"
#include "SettingsText.h"

#include "raster/SymbolImage.h"

#include <QPainter>
#include <QVBoxLayout>

namespace vt {

SettingsInformation::SettingsInformation(const QString& title, const QString& detail, QWidget* parent)
    : QAbstractButton(parent), m_title(title), m_detail(detail)
{
    setFixedSize(22, 26);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    // Escaped: a detail that looks like markup would otherwise be read as it.
    setToolTip(SettingsText::toolTip(detail));
    setAccessibleName(QStringLiteral("About ") + title);
    connect(this, &QAbstractButton::clicked, this, &SettingsInformation::toggle);
}

void SettingsInformation::setDetail(const QString& detail)
{
    if (detail == m_detail) {
        return;
    }
    m_detail = detail;
    setToolTip(SettingsText::toolTip(detail));
    if (m_popover && m_popoverDetail) {
        m_popoverDetail->setText(detail);
        // The new text may need a different height, so the open popover is fitted again after the
        // label has changed.
        m_popover->refit();
    }
}

SettingsInformation::~SettingsInformation()
{
    // Does nothing when no popover is open, as m_popover is null then.
    delete m_popover;
}

void SettingsInformation::toggle()
{
    if (m_popover) {
        m_popover->hide();
        return;
    }
    auto* popover = new SettingsPopover(this, popoverWidth);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(SettingsText::label(m_title, 13, QFont::Bold, true));
    m_popoverDetail = SettingsText::label(m_detail, 12, QFont::Normal, true);
    layout->addWidget(m_popoverDetail);
    // Deleted later because the popover is still emitting its own signal. The pointer is cleared
    // at once in the next handler, so another click builds a new popover.
    connect(popover, &SettingsPopover::closed, popover, &QObject::deleteLater);
    connect(popover, &SettingsPopover::closed, this, [this] {
        m_popover = nullptr;
        update();
    });
    m_popover = popover;
    popover->open();
}

void SettingsInformation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const SettingsLook& look = SettingsLook::of(this);
    const QColor color = SettingsAppearance::withOpacity(look.color(SettingsAppearance::secondary()), 0.65);
    // Centres the 12-point symbol: in the 22 by 26 button it starts at (5, 7).
    const QRectF glyph(QPointF(width() / 2.0 - 6, height() / 2.0 - 6), QSizeF(12, 12));
    SymbolImage::paint(painter, QStringLiteral("info.circle.fill"), glyph, color);
}

} // namespace vt
