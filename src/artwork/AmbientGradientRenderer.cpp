#include "AmbientGradientRenderer.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vt {

namespace {

constexpr double phaseSpeed = 0.38;

QColor withAlpha(const QColor& color, double alpha)
{
    QColor out = color.toRgb();
    out.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return out;
}

void fillField(QPainter& painter, const QSizeF& size, const AmbientGradientRenderer::Field& field,
               const QGradientStops& stops)
{
    const QPointF centre(field.x * size.width(), field.y * size.height());
    QRadialGradient gradient(centre, std::max(field.radius, 1e-3));
    gradient.setStops(stops);
    painter.fillRect(QRectF(QPointF(0, 0), size), gradient);
}

} // namespace

AmbientGradientRenderer::Field AmbientGradientRenderer::field(int k, const QSizeF& size, double phaseOrigin,
                                                              double time, bool reducedMotion)
{
    const double t = (phaseOrigin + time) * phaseSpeed;
    // Each sine term is left out under reduced motion.
    const auto wave = [&](double amplitude, double phase) {
        return reducedMotion ? 0.0 : amplitude * std::sin(t + phase);
    };
    double x = 0;
    double y = 0;
    double factor = 0;
    switch (k) {
    case 0:
        x = 0.2 + wave(0.3, 0.3);
        y = 0.25 + wave(0.28, 1.7);
        factor = 0.76 + wave(0.12, 1.1);
        break;
    case 1:
        x = 0.8 + wave(0.3, 2.6);
        y = 0.73 + wave(0.28, 0.8);
        factor = 0.72 + wave(0.14, 2.1);
        break;
    case 2:
        x = 0.53 + wave(0.36, 4.3);
        y = 0.82 + wave(0.3, 3.4);
        factor = 0.62 + wave(0.16, 3);
        break;
    default:
        x = 0.54 + wave(0.18, 5.4);
        y = 0.52 + wave(0.2, 2.7);
        factor = 0.96;
        break;
    }
    return {x, y, std::max(size.width(), size.height()) * factor};
}

AmbientGradientRenderer::Sway AmbientGradientRenderer::sway(const QSizeF& size, double time, bool reducedMotion)
{
    if (reducedMotion) {
        return {};
    }
    const double angle = time / coverPeriod * 2 * std::numbers::pi;
    return {std::sin(angle) * size.width() * 0.07, std::cos(angle) * size.height() * 0.07, std::sin(angle) * 0.1};
}

const QImage& AmbientGradientRenderer::render(const QSize& size, const AmbientState& state, double time)
{
    const QSize small = SoftImage::renderedSize(size);
    if (m_frame.size() != small) {
        m_frame = QImage(small, QImage::Format_RGB32);
        m_incoming = QImage(small, QImage::Format_RGB32);
    }
    if (size.isEmpty()) {
        m_frame.fill(Qt::black);
        return m_frame;
    }
    if (state.fade < 1) {
        renderLook(m_frame, size, state.previous, state, time);
        renderLook(m_incoming, size, state.look, state, time);
        QPainter blend(&m_frame);
        blend.setOpacity(std::max(state.fade, 0.0));
        blend.drawImage(0, 0, m_incoming);
    } else {
        renderLook(m_frame, size, state.look, state, time);
    }
    return m_frame;
}

void AmbientGradientRenderer::paint(QPainter& painter, const QSize& size, const AmbientState& state, double time)
{
    if (!size.isEmpty()) {
        m_scaler.drawScaledUp(painter, size, render(size, state, time));
    }
}

void AmbientGradientRenderer::renderLook(QImage& target, const QSize& size, const AmbientLook& look,
                                         const AmbientState& state, double time)
{
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(double(target.width()) / size.width(), double(target.height()) / size.height());
    const QSizeF area(size);
    const QRectF bounds(QPointF(0, 0), area);
    painter.fillRect(bounds, look.palette.primary.isValid() ? look.palette.primary : QColor(Qt::black));

    if (look.cover.isNull()) {
        const QColor colours[3] = {look.palette.secondary, look.palette.accent, look.palette.secondary};
        for (int k = 0; k < 3; ++k) {
            const QColor& c = colours[k];
            fillField(painter, area, field(k, area, state.phaseOrigin, time, state.reducedMotion),
                      {{0, withAlpha(c, 0.94)}, {0.34, withAlpha(c, 0.82)}, {0.7, withAlpha(c, 0.3)}, {1, withAlpha(c, 0)}});
        }
        // The vignette: clear inside a sixth of its radius, darkening outward.
        fillField(painter, area, field(3, area, state.phaseOrigin, time, state.reducedMotion),
                  {{0, withAlpha(Qt::black, 0)}, {1.0 / 6, withAlpha(Qt::black, 0)},
                   {1, withAlpha(Qt::black, look.intensity * 0.14)}});
    } else {
        // The cover layer is the area grown by a quarter on every side; its
        // square texture fills it, so no rotation uncovers a corner.
        const Sway motion = sway(area, time, state.reducedMotion);
        const double side = 1.5 * std::max(area.width(), area.height());
        painter.save();
        painter.translate(area.width() / 2 + motion.dx, area.height() / 2 + motion.dy);
        painter.rotate(motion.angle * 180 / std::numbers::pi);
        painter.drawImage(QRectF(-side / 2, -side / 2, side, side), look.cover);
        painter.restore();
    }
    painter.fillRect(bounds, withAlpha(Qt::black, look.intensity * 0.02));
}

} // namespace vt
