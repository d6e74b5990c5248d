#pragma once

#include "CinemaGlide.h"

#include <QRect>
#include <QWidget>

#include <functional>

namespace vt {

class Accessibility;
class CinemaHost;
class FrameClock;
class ResponsiveHoverTransport;

// The cinema view's bottom strip and the transport it reveals. The whole
// rectangle takes part in hovering and takes the clicks that miss the
// transport; the transport fades in while the pointer is over the strip and
// takes clicks only then.
class CinemaHoverStrip final : public QWidget {
public:
    static constexpr double hoverDuration = 0.22;

    // `hovered` hears the pointer enter and leave the strip.
    CinemaHoverStrip(CinemaHost& host, FrameClock* clock, Accessibility* accessibility,
                     std::function<void(bool)> hovered, QWidget* parent);

    ResponsiveHoverTransport* transport() const { return m_transport; }
    bool hovering() const { return m_hovering; }
    // The transport, 0 hidden to 1 shown.
    double shown() const { return m_shown.value(); }
    bool isAnimating() const { return m_shown.isRunning(); }

    // Starts the fade towards `hovering` at `now`, or lands there when
    // `instant`; answers false when the hover did not change.
    bool setHovering(bool hovering, double now, bool instant);
    // Stands shown or hidden at once, as the pointer now is.
    void resetHovering(bool hovering);
    // Whether the composition has a strip; the view's last evaluation set it.
    bool isPresent() const { return m_present; }
    void setPresent(bool present);

    // Sets the strip to `area` and lays the transport out across it, closer
    // to the edges over the full cover.
    void place(QRect area, bool overCover, double inset);
    void advance(double now);
    // Shows the transport at the fade's opacity.
    void fade();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void(bool)> m_hovered;
    ResponsiveHoverTransport* m_transport;
    bool m_hovering = false;
    bool m_present = false;
    CinemaGlide m_shown{hoverDuration, 0};
};

} // namespace vt
