/*
 * Paints either nothing, a vertical fade of the tint, or a solid fill, depending on two stored
 * values and the Reduce Transparency setting. The setters ask for a repaint only on a real change,
 * and a change in Accessibility always does. The drawing itself is in the static paint(), which
 * takes all its input as arguments and can therefore serve another painter.
 */
#include "WidgetGlassBackground.h"

#include "core/AppBrand.h"
#include "platform/Accessibility.h"

#include <QLinearGradient>
#include <QPainter>

namespace vt {

namespace {

QColor withOpacity(const QColor& colour, double opacity)
{
    QColor out = colour.toRgb();
    // Scales the colour's own alpha instead of replacing it: a tint at 0.5 ends up at 0.275 for
    // the 0.55 stop.
    out.setAlphaF(float(out.alphaF() * opacity));
    return out;
}

} // namespace

WidgetGlassBackground::WidgetGlassBackground(QWidget* parent, Accessibility* accessibility)
    : QWidget(parent), m_accessibility(accessibility ? accessibility : &Accessibility::application())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(m_accessibility, &Accessibility::changed, this, qOverload<>(&QWidget::update));
}

void WidgetGlassBackground::setDynamic(bool dynamic)
{
    if (dynamic != m_dynamic) {
        m_dynamic = dynamic;
        update();
    }
}

void WidgetGlassBackground::setTint(const QColor& tint)
{
    if (tint != m_tint) {
        m_tint = tint;
        update();
    }
}

void WidgetGlassBackground::paint(QPainter& painter, const QSize& size, bool dynamic, const QColor& tint,
                                  bool reduceTransparency)
{
    const QRectF area(QPointF(0, 0), QSizeF(size));
    // Tested first, so the solid fill wins over the tint.
    if (reduceTransparency) {
        painter.fillRect(area, AppBrand::onyxBlack());
        return;
    }
    // Clear: the window's glass shows through.
    if (!dynamic || !tint.isValid()) {
        return;
    }
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setStops({{0, withOpacity(tint, 1)},
                       {0.38, withOpacity(tint, 0.98)},
                       {0.65, withOpacity(tint, 0.55)},
                       {1, withOpacity(tint, 0.08)}});
    painter.fillRect(area, gradient);
}

void WidgetGlassBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, size(), m_dynamic, m_tint, m_accessibility && m_accessibility->reduceTransparency());
}

} // namespace vt
