#pragma once

#include <QWidget>

#include <memory>

namespace vt {

class Accessibility;
class FrameClock;
class FrameClockSubscription;
class LyricViewHost;
class WindowVisibility;

// A lyric view painted in the frame clock's ticks. It reads a host, follows
// Reduce Motion and whether its window can be seen, reads as static text to
// assistive technology and never takes mouse events; what it does on each
// of those is its subclass's.
class LyricSurface : public QWidget {
    Q_OBJECT
public:
    ~LyricSurface() override;

    // Frames are being asked for.
    bool isTicking() const;

protected:
    // Null clock and accessibility are the application's.
    LyricSurface(LyricViewHost& host, QWidget* parent, FrameClock* frameClock, Accessibility* accessibility);

    virtual void hostChanged() = 0;
    virtual void accessibilityChanged() = 0;
    virtual void visibilityChanged(bool visible) = 0;
    // One frame at the clock's time; repaints by default.
    virtual void frame(double frameTime);

    bool isWindowVisible() const;
    void setTicking(bool ticking);

    LyricViewHost& m_host;
    FrameClock& m_frameClock;
    Accessibility& m_accessibility;

private:
    std::unique_ptr<FrameClockSubscription> m_frames;
    WindowVisibility* m_visibility;
};

} // namespace vt
