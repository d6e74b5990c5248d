/*
 * Paints the icon tiles of the settings pages and builds the headings used inside a page. The tile
 * is drawn by a static function that takes any painter and rectangle; the widget merely calls it
 * with its own area. All proportions follow from the tile's size, so it looks alike at each scale.
 */
#include "SettingsSidebarIcon.h"

#include "SettingsSwitch.h"
#include "SettingsText.h"

#include "core/AppBrand.h"
#include "raster/SymbolImage.h"

#include <QFrame>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vt {

SettingsSidebarIcon::SettingsSidebarIcon(SettingsPage page, double size, QWidget* parent)
    : QWidget(parent), m_page(page)
{
    // Rounded up so a fractional size is not cut off: 20.5 gives a widget of 21.
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    setAccessibleName(QString());
    // Clicks go through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsSidebarIcon::paintTile(QPainter& painter, const QRectF& rect, SettingsPage page)
{
    // The shorter side sets the scale: a side of 20 gives a corner radius of 5.4 and a glyph of
    // 11.
    const double size = std::min(rect.width(), rect.height());
    const double radius = cornerRadius(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    QLinearGradient brand(rect.topLeft(), rect.bottomRight());
    QColor top = AppBrand::electricBlue();
    top.setAlphaF(0.88f);
    QColor bottom = AppBrand::deepCobalt();
    bottom.setAlphaF(0.72f);
    brand.setColorAt(0, top);
    brand.setColorAt(1, bottom);
    painter.fillPath(shape, brand);
    // A white sheen over the brand colours, fading to nothing at the bottom edge.
    QLinearGradient sheen(rect.topLeft(), rect.bottomLeft());
    sheen.setColorAt(0, QColor(255, 255, 255, 51));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillPath(shape, sheen);
    const double glyph = symbolSize(size);
    SymbolImage::paint(painter, SettingsPages::symbol(page),
                       QRectF(rect.center().x() - glyph / 2, rect.center().y() - glyph / 2, glyph, glyph), Qt::white);
    QPainterPath inner;
    // Inset by half the pen's width of 0.5, so the stroke stays inside the tile; the radius
    // shrinks equally to keep the corners parallel.
    inner.addRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
    painter.setPen(QPen(QColor(255, 255, 255, 64), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(inner);
    // The painter may be a caller's, so its pen, brush and hints are put back.
    painter.restore();
}

void SettingsSidebarIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintTile(painter, QRectF(rect()), m_page);
}

SettingsSectionHeading::SettingsSectionHeading(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(5);
    // Made without a parent; addWidget() gives it to this widget, which then owns it.
    auto* line = new SettingsDivider;
    layout->addWidget(line);
    layout->addSpacing(12);
    layout->addWidget(SettingsText::label(title, 19, QFont::DemiBold));
    QLabel* sub = SettingsText::label(subtitle, 12);
    SettingsText::makeSecondary(sub);
    layout->addWidget(sub);
}

} // namespace vt
