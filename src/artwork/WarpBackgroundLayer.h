#pragma once

#include "BackgroundSettings.h"
#include "NativeWarpPage.h"
#include "WarpBackgroundDriver.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QScreen;
class QWidget;
class QWindow;

namespace vt {

class FrameClock;
class WarpPage;
class WindowVisibility;

// The warp background of a view: a page (the native one unless a test gives
// another) driven by a WarpBackgroundDriver that follows the view's window,
// visibility, screen and size. The host repaints on changed(), which comes
// on a tick of the frame clock while the background moves.
class WarpBackgroundLayer : public QObject {
    Q_OBJECT
public:
    WarpBackgroundLayer(QWidget* host, FrameClock& clock, std::unique_ptr<WarpPage> page = nullptr,
                        QObject* parent = nullptr);
    ~WarpBackgroundLayer() override;

    void update(const std::optional<QImage>& artwork, double saturation, bool playing, BackgroundFrameRate frameRate);
    void stop();

    // Hands the page's latest frame (at the rendered size) to `use`; false
    // while the page has drawn none, or is not the native one.
    template <class Use>
    bool withFrame(Use&& use) const
    {
        return m_native && m_native->withFrame(std::forward<Use>(use));
    }

    WarpBackgroundDriver& driver() { return *m_driver; }
    WarpPage& page() { return *m_page; }

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void frameReady();
    void frameDue();
    void watchWindow();
    void refreshSurface();

    QPointer<QWidget> m_host;
    QPointer<QWidget> m_top;
    std::unique_ptr<WarpPage> m_page;
    NativeWarpPage* m_native = nullptr;
    // A frame of the moving background that waits for the next tick.
    bool m_framePending = false;
    std::unique_ptr<WarpBackgroundDriver> m_driver;
    std::unique_ptr<WindowVisibility> m_visibility;
    QPointer<QWindow> m_window;
    QPointer<QScreen> m_screen;
};

} // namespace vt
