/*
 * Turns left-button input on a transparent widget into either a window drag or a call of the
 * activation callback, and passes the pointer's entering and leaving to the hover callback. Press,
 * move and release all feed one gesture object in scene coordinates, and its answer at release
 * decides whether the press was a click.
 */
#include "LyricPointerArea.h"

#include "platform/WindowMover.h"

#include <QMouseEvent>

#include <cmath>

namespace vt {

LyricPointerArea::LyricPointerArea(QWidget* parent, WindowMover* mover)
    : QWidget(parent), m_gesture(gesture(mover ? *mover : WindowMover::application()))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(false);
    setFocusPolicy(Qt::NoFocus);
}

std::optional<QSizeF> LyricPointerArea::sizeThatFits(std::optional<qreal> width, std::optional<qreal> height)
{
    // A size is given only when both proposals are present, finite and at least zero: 300 by 40
    // comes back unchanged, while 300 by infinity gives nullopt.
    if (width && height && std::isfinite(*width) && std::isfinite(*height) && *width >= 0 && *height >= 0) {
        return QSizeF(*width, *height);
    }
    return std::nullopt;
}

void LyricPointerArea::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (m_hover) {
        m_hover(true);
    }
}

void LyricPointerArea::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (m_hover) {
        m_hover(false);
    }
}

void LyricPointerArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_gesture.press(event->scenePosition());
    event->accept();
}

void LyricPointerArea::mouseMoveEvent(QMouseEvent* event)
{
    m_gesture.move(window(), event->scenePosition(), event->globalPosition(), event->buttons() & Qt::LeftButton);
}

void LyricPointerArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // The gesture is told of the release before the other conditions are looked at, so it also
    // ends when activation is disabled or the pointer has left the row.
    const bool click = m_gesture.release(window(), event->scenePosition());
    if (click && m_enabled && visibleRegion().contains(event->position().toPoint()) && m_activate) {
        m_activate();
    }
}

} // namespace vt
