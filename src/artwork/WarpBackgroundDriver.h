#pragma once

#include "BackgroundSettings.h"
#include "WarpPage.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace vt {

class FrameClock;
class FrameClockSubscription;

// Drives a warp page: it sends the state when its text changes, the cover
// when it changes and once the page has loaded, and one frame request per
// frame-clock tick while the background animates, never a second while one
// is out (a slow page lowers the rate instead of queueing work).
class WarpBackgroundDriver : public QObject {
    Q_OBJECT
public:
    // Where the background is shown.
    struct Surface {
        bool hasWindow = false;
        // The window is shown, exposed and not minimised, and the view is not hidden.
        bool visible = false;
        // The screen's refresh rate; none without a screen.
        std::optional<double> screenRate;
    };

    static constexpr double initialSaturation = 1.5;

    WarpBackgroundDriver(WarpPage& page, FrameClock& clock, QObject* parent = nullptr);
    ~WarpBackgroundDriver() override;

    void update(const std::optional<QImage>& artwork, double saturation, bool playing, BackgroundFrameRate frameRate);
    void setSurface(const Surface& surface);
    // No frame and no state is sent afterwards.
    void stop();

    // The saturation sent to the page for a user's saturation setting.
    static double pageSaturation(double saturation);
    // The rate for a choice on a screen: the request when below the screen's
    // maximum, else that maximum (1...360, 60 when unknown).
    static double frameRate(BackgroundFrameRate choice, std::optional<double> screenRate);

    bool ready() const { return m_ready; }
    bool stopped() const { return m_stopped; }
    bool frameInFlight() const { return m_frameInFlight; }
    double saturation() const { return m_saturation; }
    const std::optional<QString>& sentState() const { return m_sentState; }
    // The frame link: none until there is a window.
    bool hasFrameLink() const { return m_link != nullptr; }
    bool linkPaused() const;
    double linkRate() const { return m_linkRate; }

signals:
    // A tick of the frame link, before the next frame is asked for.
    void frameDue();

private:
    void pageLoaded();
    void sendState();
    void sendArtwork();
    void drawBackgroundFrame();

    WarpPage& m_page;
    QPointer<FrameClock> m_clock;
    std::optional<qint64> m_artworkKey;
    std::optional<QImage> m_imageData;
    double m_saturation = initialSaturation;
    bool m_playing = false;
    bool m_ready = false;
    BackgroundFrameRate m_frameRate = BackgroundFrameRate::fps60;
    std::unique_ptr<FrameClockSubscription> m_link;
    double m_linkRate = 0;
    bool m_frameInFlight = false;
    std::optional<QString> m_sentState;
    bool m_stopped = false;
    Surface m_surface;
};

} // namespace vt
