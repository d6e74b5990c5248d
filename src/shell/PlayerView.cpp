/*
 * Keeps one glass surface stretched over the whole widget and switches its corner radius between
 * rounded and zero as the host's zoomed state changes.
 */
#include "PlayerView.h"

#include "NativePlayerGlass.h"
#include "PlayerContent.h"

#include "cinema/CinemaHost.h"

namespace vt {

PlayerView::PlayerView(VersetideCinemaView::Hosts hosts, CinemaActions::Hooks hooks, QWidget* parent, FrameClock* clock,
                       Accessibility* accessibility)
    : QWidget(parent), m_host(hosts.cinema)
{
    m_glass = new NativePlayerGlass(hosts, PlayerContent::cornerRadius, std::move(hooks), this, clock, accessibility);
    connect(&m_host, &CinemaHost::changed, this, &PlayerView::evaluate);
    // Sets the radius for a host that is already zoomed; the glass must exist first.
    evaluate();
}

void PlayerView::evaluate()
{
    m_glass->setCornerRadius(m_host.cinemaWindowZoomed() ? 0 : PlayerContent::cornerRadius);
}

void PlayerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_glass->setGeometry(rect());
}

} // namespace vt
