#include "LyricPointerArea.h"

#include "platform/WindowMover.h"

#include <QLineF>
#include <QMouseEvent>

#include <cmath>

namespace vt {

LyricPointerArea::LyricPointerArea(QWidget* parent, WindowMover* mover)
    : QWidget(parent), m_mover(mover ? *mover : WindowMover::application())
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(false);
    setFocusPolicy(Qt::NoFocus);
}

std::optional<QSizeF> LyricPointerArea::sizeThatFits(std::optional<qreal> width, std::optional<qreal> height)
{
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
    m_down = event->scenePosition();
    m_dragged = false;
    event->accept();
}

void LyricPointerArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_down) {
        return;
    }
    if (m_dragged) {
        // Only where the window manager declined the move does it follow here.
        m_mover.dragTo(window(), event->globalPosition());
        return;
    }
    if (QLineF(*m_down, event->scenePosition()).length() >= dragThreshold) {
        m_dragged = true;
        m_mover.beginDrag(window(), event->globalPosition());
    }
}

void LyricPointerArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const bool activates = m_enabled && !m_dragged && m_down
        && QLineF(*m_down, event->scenePosition()).length() < dragThreshold
        && visibleRegion().contains(event->position().toPoint());
    if (m_dragged) {
        m_mover.endDrag(window());
    }
    m_down.reset();
    m_dragged = false;
    if (activates && m_activate) {
        m_activate();
    }
}

} // namespace vt
