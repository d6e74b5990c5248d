/*
 * Ties a warp background to the widget that hosts it. Events from the host and its top-level
 * window, together with window and screen signals, lead to refreshSurface(), which tells the
 * driver whether there is a window, whether it is visible and how fast its screen refreshes. In
 * the other direction, finished frames from the native page become changed() signals, held until
 * the next tick while the background is moving. After stop() surface changes are no longer passed
 * on.
 */
#include "WarpBackgroundLayer.h"

#include "platform/FrameClock.h"
#include "platform/WindowVisibility.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace vt {

// Uses the given page or makes a native one; only the native page has its frameReady signal
// connected here. The page must exist before the driver, which keeps a reference to it, and the
// driver before refreshSurface(), which calls it.
WarpBackgroundLayer::WarpBackgroundLayer(QWidget* host, FrameClock& clock, std::unique_ptr<WarpPage> page,
                                         QObject* parent)
    : QObject(parent), m_host(host)
{
    if (page) {
        m_page = std::move(page);
    } else {
        auto native = std::make_unique<NativeWarpPage>(clock);
        m_native = native.get();
        connect(m_native, &NativeWarpPage::frameReady, this, &WarpBackgroundLayer::frameReady);
        m_page = std::move(native);
    }
    m_driver = std::make_unique<WarpBackgroundDriver>(*m_page, clock);
    connect(m_driver.get(), &WarpBackgroundDriver::frameDue, this, &WarpBackgroundLayer::frameDue);
    m_visibility = std::make_unique<WindowVisibility>(host);
    connect(m_visibility.get(), &WindowVisibility::visibleChanged, this, [this] { refreshSurface(); });
    host->installEventFilter(this);
    m_top = host->window();
    m_top->installEventFilter(this);
    m_page->resize(host->size());
    refreshSurface();
}

WarpBackgroundLayer::~WarpBackgroundLayer()
{
    if (m_host) {
        m_host->removeEventFilter(this);
    }
    if (m_top) {
        m_top->removeEventFilter(this);
    }
    // The driver goes before the page it drives.
    m_driver.reset();
}

void WarpBackgroundLayer::update(const std::optional<QImage>& artwork, double saturation, bool playing,
                                 BackgroundFrameRate frameRate)
{
    m_driver->update(artwork, saturation, playing, frameRate);
}

void WarpBackgroundLayer::frameReady()
{
    // A moving background's frames come from the page's thread at any time
    // between ticks (or from the tick itself, after its repaint was asked
    // for); shown at once, each would cost the window a paint and a flush
    // of its own beside the tick's. It waits for the next tick.
    if (m_driver->linkPaused()) {
        // With the link paused no tick would come to show the frame, so it is announced at once.
        m_framePending = false;
        emit changed();
    } else {
        m_framePending = true;
    }
}

// Runs on the driver's tick before the next frame is requested, so several frames finished since
// the last tick cost one repaint.
void WarpBackgroundLayer::frameDue()
{
    if (m_framePending) {
        m_framePending = false;
        emit changed();
    }
}

void WarpBackgroundLayer::stop()
{
    m_driver->stop();
    m_visibility.reset();
}

bool WarpBackgroundLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::Resize) {
        m_page->resize(m_host->size());
    }
    if (watched == m_host && event->type() == QEvent::ParentChange) {
        // A new top-level window: watch its showing instead.
        if (m_top) {
            m_top->removeEventFilter(this);
        }
        m_top = m_host->window();
        m_top->installEventFilter(this);
    }
    // A widget may have no native window until it is shown, and can later get another, so these
    // events are the moments to look up the window and screen again.
    if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange
        || event->type() == QEvent::ScreenChangeInternal) {
        refreshSurface();
    }
    return QObject::eventFilter(watched, event);
}

// Connections are changed only when the window or screen differs from the one already watched, so
// repeated calls do not stack up duplicates. The old object is disconnected first, or its signals
// would still cause refreshes.
void WarpBackgroundLayer::watchWindow()
{
    QWindow* window = m_host ? m_host->window()->windowHandle() : nullptr;
    if (window != m_window) {
        if (m_window) {
            disconnect(m_window, nullptr, this, nullptr);
        }
        m_window = window;
        if (window) {
            // The refresh comes back through watchWindow(), which then moves the rate connection
            // to the new screen.
            connect(window, &QWindow::screenChanged, this, [this] { refreshSurface(); });
        }
    }
    QScreen* screen = window ? window->screen() : nullptr;
    if (screen != m_screen) {
        if (m_screen) {
            disconnect(m_screen, nullptr, this, nullptr);
        }
        m_screen = screen;
        if (screen) {
            connect(screen, &QScreen::refreshRateChanged, this, [this] { refreshSurface(); });
        }
    }
}

void WarpBackgroundLayer::refreshSurface()
{
    if (!m_host || m_driver->stopped()) {
        return;
    }
    watchWindow();
    WarpBackgroundDriver::Surface surface;
    surface.hasWindow = m_window != nullptr;
    surface.visible = m_visibility && m_visibility->isVisible();
    // Without a screen the rate stays empty, and the driver falls back to a maximum of 60.
    if (m_screen) {
        surface.screenRate = m_screen->refreshRate();
    }
    m_driver->setSurface(surface);
}

} // namespace vt
