/*
 * Passes artwork, playback state and frame requests to a warp page, and holds them back until the
 * page can use them. Inputs from update() and setSurface() are stored first and sent once the page
 * reports that it has loaded. A frame-clock link, made once there is a window, then asks for
 * frames while the background is visible and playing. After stop() the methods still accept input,
 * but nothing more goes to the page.
 */
#include "WarpBackgroundDriver.h"

#include "platform/FrameClock.h"

#include <algorithm>
#include <cmath>

namespace vt {

WarpBackgroundDriver::WarpBackgroundDriver(WarpPage& page, FrameClock& clock, QObject* parent)
    : QObject(parent), m_page(page), m_clock(&clock)
{
    connect(&page, &WarpPage::loaded, this, &WarpBackgroundDriver::pageLoaded);
}

WarpBackgroundDriver::~WarpBackgroundDriver() = default;

double WarpBackgroundDriver::pageSaturation(double saturation)
{
    if (!std::isfinite(saturation)) {
        return initialSaturation;
    }
    // Settings below 1 all give 0.375; a setting of 2 gives 0.75, and 8 or more gives 3.
    return saturation >= 1 ? std::min(saturation, 8.0) * 0.375 : 0.375;
}

double WarpBackgroundDriver::frameRate(BackgroundFrameRate choice, std::optional<double> screenRate)
{
    double maximum = 60;
    if (screenRate) {
        maximum = *screenRate < 1 ? 60 : std::min(*screenRate, 360.0);
    }
    // On a 144 Hz screen a request for 60 gives 60; a choice without a number gives 144.
    const std::optional<int> requested = BackgroundFrameRates::requested(choice);
    return requested && *requested < maximum ? double(*requested) : maximum;
}

void WarpBackgroundDriver::update(const std::optional<QImage>& artwork, double saturation, bool playing,
                                  BackgroundFrameRate frameRate)
{
    // The same image object (a shared copy of it) is not sent again.
    const std::optional<qint64> key = artwork ? std::optional<qint64>(artwork->cacheKey()) : std::nullopt;
    if (key != m_artworkKey) {
        // The key and image are stored even before the page is ready, so that pageLoaded() can
        // send the latest cover. A null image is kept as no image, and then nothing is sent.
        m_artworkKey = key;
        m_imageData = artwork && !artwork->isNull() ? artwork : std::nullopt;
        if (m_ready) {
            sendArtwork();
        }
    }
    m_saturation = pageSaturation(saturation);
    m_playing = playing;
    m_frameRate = frameRate;
    sendState();
}

void WarpBackgroundDriver::setSurface(const Surface& surface)
{
    m_surface = surface;
    // A link belongs to a window; the next window gets a new one.
    if (!surface.hasWindow) {
        m_link.reset();
    }
    sendState();
}

void WarpBackgroundDriver::pageLoaded()
{
    m_ready = true;
    sendArtwork();
    sendState();
}

void WarpBackgroundDriver::sendArtwork()
{
    if (m_imageData && !m_stopped) {
        m_page.run(WarpPageCall::setArtwork(*m_imageData));
    }
}

void WarpBackgroundDriver::sendState()
{
    if (!m_ready || m_stopped) {
        return;
    }
    const bool animating = m_surface.hasWindow && m_surface.visible && m_playing;
    const WarpPageCall call = WarpPageCall::setState(m_saturation, animating);
    const QString text = call.text();
    if (text != m_sentState) {
        m_sentState = text;
        m_page.run(call);
    }
    // The link is made even while paused; setActive() below decides whether it ticks.
    if (!m_link && m_surface.hasWindow && m_clock) {
        m_link = m_clock->subscribe([this](double) { drawBackgroundFrame(); });
    }
    if (!m_link) {
        return;
    }
    m_linkRate = frameRate(m_frameRate, m_surface.hasWindow ? m_surface.screenRate : std::nullopt);
    m_link->setMaximumRate(m_linkRate);
    m_link->setActive(animating);
}

bool WarpBackgroundDriver::linkPaused() const
{
    return !m_link || !m_link->isActive();
}

void WarpBackgroundDriver::drawBackgroundFrame()
{
    if (m_stopped || linkPaused()) {
        return;
    }
    // Emitted even while a frame is still out, so listeners can show a finished one on each active
    // tick.
    emit frameDue();
    if (m_frameInFlight) {
        return;
    }
    m_frameInFlight = true;
    // The reply may come after the driver is gone, so the callback holds a guarded pointer instead
    // of `this`.
    m_page.run(WarpPageCall::renderBackgroundFrame(), [self = QPointer<WarpBackgroundDriver>(this)] {
        if (self) {
            self->m_frameInFlight = false;
        }
    });
}

void WarpBackgroundDriver::stop()
{
    if (m_stopped) {
        return;
    }
    // Set before the final call so that a later update, load or tick finds the driver stopped; a
    // second stop() does not dispose of the page twice.
    m_stopped = true;
    m_link.reset();
    m_page.run(WarpPageCall::disposeBackground());
}

} // namespace vt
