/*
 * Draws a white glyph whose symbol change and opacity change share one transition clock. The
 * setters move m_transitionStart and switch the frame subscription on; tick() then asks for a
 * repaint each frame until progress() reaches 1. paintEvent() gathers the current state into a
 * Look, which is both the key of the cached picture and the input of paintLook(). Because there is
 * a single start time, starting either change ends the other one.
 */
#include "TransportButton.h"

#include "CinemaAccessible.h"
#include "MediaControlButtonStyle.h"
#include "PicturePaint.h"

#include "core/MotionCurve.h"
#include "platform/Accessibility.h"
#include "platform/FrameClock.h"
#include "raster/SymbolImage.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vt {

// m_style is built from m_clock and m_accessibility, so both must stay declared before it in the
// class.
TransportButton::TransportButton(const QString& symbol, double pointSize, QSizeF frame, FrameClock* clock,
                                 Accessibility* accessibility, QWidget* parent)
    : Composited(parent), m_clock(clock ? clock : &FrameClock::application()),
      m_accessibility(accessibility ? accessibility : &Accessibility::application()),
      m_style(new MediaControlButtonStyle(this, m_clock, m_accessibility)), m_symbol(symbol), m_pointSize(pointSize),
      m_frame(frame)
{
    CinemaAccessible::install();
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    m_frames = m_clock->subscribe([this](double) { tick(); });
}

// Defined here because the header only forward-declares FrameClockSubscription, and unique_ptr
// needs the full type to delete it.
TransportButton::~TransportButton() = default;

void TransportButton::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol) {
        return;
    }
    m_previousSymbol = m_symbol;
    m_symbol = symbol;
    // Settles an opacity ease still under way; the restarted clock would otherwise play it again
    // from its old start.
    m_opacityFrom = m_opacityTo;
    // A start this far back counts as a transition long finished, so the new glyph shows at once.
    m_transitionStart = m_accessibility->reduceMotion() ? -1e9 : m_clock->now();
    m_frames->setActive(progress() < 1);
    update();
}

void TransportButton::setLabelOpacity(double opacity)
{
    if (opacity == m_opacityTo) {
        return;
    }
    // Continues from the opacity on screen: halfway from 1 to 0.4 that is 0.7, so a reversal does
    // not jump.
    const double shown = m_opacityFrom + (m_opacityTo - m_opacityFrom) * progress();
    m_opacityFrom = m_accessibility->reduceMotion() ? opacity : shown;
    m_opacityTo = opacity;
    // Drops the outgoing glyph, which would fade out a second time on the restarted clock.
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
    // Asked for on the last tick too, so the settled look is painted after the frames stop.
    update();
    if (progress() >= 1) {
        m_frames->setActive(false);
        m_previousSymbol.clear();
    }
}

void TransportButton::paintEvent(QPaintEvent* event)
{
    const double t = std::min(progress(), 1.0);
    const Look look{m_symbol,    t < 1 ? m_previousSymbol : QString(),
                    t,           m_opacityFrom + (m_opacityTo - m_opacityFrom) * t,
                    m_pointSize, m_style->feedback()};
    const auto paint = [&](QPainter& picture) { paintLook(picture, look); };
    QPoint offset;
    QPaintDevice* device = redirected(&offset);
    paintPicture(*this, device, offset, event->region(), m_picture, look, paint);
}

void TransportButton::paintLook(QPainter& painter, const Look& look) const
{
    const QRectF area = rect();
    MediaControlButtonStyle::paint(painter, area, look.feedback, [&](QPainter& p) {
        p.setOpacity(p.opacity() * look.opacity);
        if (!look.previousSymbol.isEmpty()) {
            const double base = p.opacity();
            // At transition 0.25 the old glyph gets 0.75 of the base opacity and the new one 0.25.
            p.setOpacity(base * (1 - look.transition));
            SymbolImage::paint(p, look.previousSymbol, area, look.pointSize, Qt::white);
            p.setOpacity(base * look.transition);
        }
        SymbolImage::paint(p, look.symbol, area, look.pointSize, Qt::white);
    });
}

} // namespace vt
