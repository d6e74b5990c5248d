#include "TransportButton.h"

#include "CinemaAccessible.h"
#include "SymbolImage.h"

#include "artwork/MediaControlButtonStyle.h"
#include "core/MotionCurve.h"
#include "platform/Accessibility.h"
#include "platform/FrameClock.h"

#include <QPainter>

#include <cmath>

namespace vt {

TransportButton::TransportButton(const QString& symbol, double pointSize, QSizeF frame, FrameClock* clock,
                                 Accessibility* accessibility, QWidget* parent)
    : QAbstractButton(parent),
      m_clock(clock ? clock : &FrameClock::application()),
      m_accessibility(accessibility ? accessibility : &Accessibility::application()),
      m_style(new MediaControlButtonStyle(this, m_clock, m_accessibility)),
      m_symbol(symbol),
      m_pointSize(pointSize),
      m_frame(frame)
{
    CinemaAccessible::install();
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    m_frames = m_clock->subscribe([this](double) { tick(); });
}

TransportButton::~TransportButton() = default;

void TransportButton::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol) {
        return;
    }
    m_previousSymbol = m_symbol;
    m_symbol = symbol;
    m_opacityFrom = m_opacityTo;
    m_transitionStart = m_accessibility->reduceMotion() ? -1e9 : m_clock->now();
    m_frames->setActive(progress() < 1);
    update();
}

void TransportButton::setLabelOpacity(double opacity)
{
    if (opacity == m_opacityTo) {
        return;
    }
    const double shown = m_opacityFrom + (m_opacityTo - m_opacityFrom) * progress();
    m_opacityFrom = m_accessibility->reduceMotion() ? opacity : shown;
    m_opacityTo = opacity;
    m_previousSymbol.clear();
    m_transitionStart = m_accessibility->reduceMotion() ? -1e9 : m_clock->now();
    m_frames->setActive(progress() < 1);
    update();
}

void TransportButton::setMetrics(double pointSize, QSizeF frame)
{
    m_pointSize = pointSize;
    m_frame = frame;
    setFixedSize(sizeHint());
    update();
}

QSize TransportButton::sizeHint() const
{
    return {qRound(m_frame.width()), qRound(m_frame.height())};
}

double TransportButton::progress() const
{
    return MotionCurve::easeInOut((m_clock->now() - m_transitionStart) / transitionDuration);
}

void TransportButton::tick()
{
    update();
    if (progress() >= 1) {
        m_frames->setActive(false);
        m_previousSymbol.clear();
    }
}

void TransportButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF area = rect();
    const double t = progress();
    const double opacity = m_opacityFrom + (m_opacityTo - m_opacityFrom) * t;
    m_style->paint(painter, area, [&](QPainter& p) {
        p.setOpacity(p.opacity() * opacity);
        if (!m_previousSymbol.isEmpty() && t < 1) {
            const double base = p.opacity();
            p.setOpacity(base * (1 - t));
            SymbolImage::paint(p, m_previousSymbol, area, m_pointSize, Qt::white);
            p.setOpacity(base * t);
        }
        SymbolImage::paint(p, m_symbol, area, m_pointSize, Qt::white);
    });
}

} // namespace vt
