#pragma once

#include "platform/FrameClock.h"

namespace vt::test {

// A frame clock that moves only when the test says so: advance() moves time
// and, while some subscription is active, delivers one frame at the new time.
class ManualFrameClock final : public FrameClock {
    Q_OBJECT
public:
    explicit ManualFrameClock(double start = 100.0, QObject* parent = nullptr);

    double now() const override { return m_now; }
    double refreshRate() const override { return m_refreshRate; }

    void advance(double seconds);
    void setRefreshRate(double framesPerSecond) { m_refreshRate = framesPerSecond; }
    // Frames delivered so far.
    int frameCount() const { return m_frames; }

protected:
    void startFrames() override {}
    void stopFrames() override {}

private:
    double m_now;
    double m_refreshRate = 60.0;
    int m_frames = 0;
};

} // namespace vt::test
