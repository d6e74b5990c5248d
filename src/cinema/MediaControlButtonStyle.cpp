/*
 * Turns a button's hover, press and enabled changes into three animated values: highlight, scale
 * and opacity. The event filter and the button's signals all lead to setState, which gives each
 * channel a new goal and starts the frame subscription if something has to move. Values are
 * computed from the clock whenever feedback() asks, so tick() only requests repaints and ends the
 * subscription once every channel has settled.
 */
#include "MediaControlButtonStyle.h"

#include "core/MotionCurve.h"
#include "platform/Accessibility.h"
#include "platform/FrameClock.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace vt {

MediaControlButtonStyle::MediaControlButtonStyle(QAbstractButton* button, FrameClock* clock,
                                                 Accessibility* accessibility)
    : QObject(button), m_button(button), m_clock(clock ? clock : &FrameClock::application()),
      m_accessibility(accessibility ? accessibility : &Accessibility::application())
{
    // Each channel starts with equal ends, which counts as settled, so a new button shows its
    // resting look without animating.
    const Feedback rest = target(false, false, m_accessibility->reduceMotion());
    m_background = {rest.background, rest.background};
    m_scale = {rest.scale, rest.scale};
    m_opacity = {rest.opacity, rest.opacity};
    m_frames = m_clock->subscribe([this](double) { tick(); });
    button->installEventFilter(this);
    connect(button, &QAbstractButton::pressed, this, [this] { setState(true, m_hovering); });
    connect(button, &QAbstractButton::released, this, [this] { setState(false, m_hovering); });
    // The same state is applied again because its goal depends on Reduce Motion, which may just
    // have changed.
    connect(m_accessibility, &Accessibility::changed, this, [this] { setState(m_pressed, m_hovering); });
}

MediaControlButtonStyle::~MediaControlButtonStyle() = default;

MediaControlButtonStyle::Feedback MediaControlButtonStyle::target(bool pressed, bool hovering, bool reduceMotion)
{
    Feedback f;
    f.background = hovering ? 0.1 : 0;
    if (!reduceMotion) {
        // A press wins over a hover for the scale, while the highlight follows the hover alone.
        // Pressed and hovered together give 0.1, 0.9 and 0.72.
        f.scale = pressed ? 0.9 : hovering ? 1.04 : 1;
    }
    f.opacity = pressed ? 0.72 : 1;
    return f;
}

double MediaControlButtonStyle::springProgress(double elapsed)
{
    return MotionCurve::spring(elapsed, springResponse, springDamping);
}

double MediaControlButtonStyle::hoverProgress(double elapsed)
{
    return MotionCurve::easeOut(elapsed / hoverDuration);
}

double MediaControlButtonStyle::Channel::value(double now) const
{
    const double elapsed = now - start;
    const double progress = spring ? springProgress(elapsed) : hoverProgress(elapsed);
    // Once settled, the goal itself is returned, so no remainder of the curve is left in the
    // value.
    return settled(now) ? to : from + (to - from) * progress;
}

bool MediaControlButtonStyle::Channel::settled(double now) const
{
    return from == to
        || now - start >= (spring ? MotionCurve::springSettleTime(springResponse, springDamping) : hoverDuration);
}

bool MediaControlButtonStyle::isAnimating() const
{
    const double now = m_clock->now();
    return !m_background.settled(now) || !m_scale.settled(now) || !m_opacity.settled(now);
}

MediaControlButtonStyle::Feedback MediaControlButtonStyle::feedback() const
{
    const double now = m_clock->now();
    return {m_background.value(now), m_scale.value(now), m_opacity.value(now)};
}

void MediaControlButtonStyle::retarget(Channel& channel, double to, bool spring, double now, bool animate)
{
    // An unchanged goal on the same curve keeps its running animation; restarting it on each call
    // would stretch the movement.
    if (channel.to == to && channel.spring == spring) {
        return;
    }
    // A change mid-flight starts from where the value is now.
    channel = {animate ? channel.value(now) : to, to, now, spring};
}

void MediaControlButtonStyle::setState(bool pressed, bool hovering)
{
    // Compared before m_pressed is overwritten; it picks the curve for the scale, which both
    // presses and hovers change.
    const bool pressChanged = pressed != m_pressed;
    m_pressed = pressed;
    m_hovering = hovering;
    const bool animate = !m_accessibility->reduceMotion();
    const Feedback goal = target(pressed, hovering, !animate);
    const double now = m_clock->now();
    // The press moves on the spring, the hover on the ease-out.
    retarget(m_scale, goal.scale, pressChanged, now, animate);
    retarget(m_opacity, goal.opacity, true, now, animate);
    retarget(m_background, goal.background, false, now, animate);
    m_frames->setActive(isAnimating());
    // Needed even when nothing animates: under Reduce Motion the values jump and no frame follows
    // to show them.
    if (m_button) {
        m_button->update();
    }
}

void MediaControlButtonStyle::tick()
{
    // Repaint first, then test, so that the last frame still draws the settled values.
    if (m_button) {
        m_button->update();
    }
    if (!isAnimating()) {
        m_frames->setActive(false);
    }
}

void MediaControlButtonStyle::paint(QPainter& painter, const QRectF& rect, const Feedback& f,
                                    const std::function<void(QPainter&)>& label)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (f.background > 0) {
        QPainterPath highlight;
        highlight.addRoundedRect(rect, cornerRadius, cornerRadius);
        painter.fillPath(highlight, QColor::fromRgbF(1, 1, 1, float(f.background)));
    }
    // Moves the centre to the origin, scales, and moves back, so the label grows in place. The
    // highlight is already drawn and is neither scaled nor dimmed.
    painter.translate(rect.center());
    painter.scale(f.scale, f.scale);
    painter.translate(-rect.center());
    // Multiplied, so an opacity the caller has set on the painter still counts.
    painter.setOpacity(painter.opacity() * f.opacity);
    label(painter);
    painter.restore();
}

bool MediaControlButtonStyle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_button) {
        switch (event->type()) {
        case QEvent::Enter:
            setState(m_pressed, true);
            break;
        case QEvent::Leave:
            setState(m_pressed, false);
            break;
        case QEvent::EnabledChange:
            // A button disabled in mid-press or under the pointer drops both states and returns to
            // rest.
            if (!m_button->isEnabled()) {
                setState(false, false);
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vt
