/*
 * Reports the pointer entering and leaving, and fades a transport in and out. The events only call
 * the callback; the hover state changes when the owner calls setHovering() or resetHovering().
 * advance() then moves the fade's value and fade() puts it on the transport, so a new value shows
 * only after fade().
 */
#include "CinemaHoverStrip.h"

#include "CinemaTransportControls.h"
#include "CompositedView.h"
#include "WidgetOpacity.h"

#include <QMouseEvent>

#include <algorithm>

namespace vt {

CinemaHoverStrip::CinemaHoverStrip(CinemaHost& host, FrameClock* clock, Accessibility* accessibility,
                                   std::function<void(bool)> hovered, QWidget* parent)
    : QWidget(parent), m_hovered(std::move(hovered))
{
    CompositedView::declareHolder(*this);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    m_transport = new ResponsiveHoverTransport(host, 300, clock, accessibility, this);
}

bool CinemaHoverStrip::setHovering(bool hovering, double now, bool instant)
{
    // A repeated report must not restart a fade that is already under way.
    if (hovering == m_hovering) {
        return false;
    }
    m_hovering = hovering;
    if (instant) {
        m_shown.jump(hovering ? 1 : 0);
    } else {
        m_shown.glide(hovering ? 1 : 0, now);
    }
    // Clicks follow the new hover state at once, without waiting for the fade to end.
    m_transport->setAttribute(Qt::WA_TransparentForMouseEvents, !hovering);
    return true;
}

void CinemaHoverStrip::resetHovering(bool hovering)
{
    // Unlike setHovering(), this has no early return, so it also cuts short a fade still running
    // towards the same state.
    m_hovering = hovering;
    m_shown.jump(hovering ? 1 : 0);
    m_transport->setAttribute(Qt::WA_TransparentForMouseEvents, !hovering);
}

void CinemaHoverStrip::setPresent(bool present)
{
    m_present = present;
    setVisible(present);
}

void CinemaHoverStrip::place(QRect area, bool overCover, double inset)
{
    setGeometry(area);
    const int stripHeight = area.height();
    const double sideInset = overCover ? 12 : inset;
    const double bottom = overCover ? 12 : 18;
    // A strip 400 wide over the cover leaves 400 - 24 = 376; the floor of 1 keeps a tiny strip
    // from giving a negative width.
    const double transportWidth = std::max(area.width() - 2 * sideInset, 1.0);
    // The width goes in before the size hint is read, so the height belongs to the new width.
    m_transport->setAvailableWidth(transportWidth);
    const int transportHeight = m_transport->sizeHint().height();
    m_transport->setGeometry(int(sideInset), int(stripHeight - bottom - transportHeight), int(transportWidth),
                             transportHeight);
}

void CinemaHoverStrip::advance(double now)
{
    m_shown.advance(now);
}

void CinemaHoverStrip::fade()
{
    applyOpacity(m_transport, m_shown.value());
}

void CinemaHoverStrip::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered(true);
}

void CinemaHoverStrip::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered(false);
}

void CinemaHoverStrip::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press stops it from passing on to the parent widget.
    event->accept();
}

} // namespace vt
