#pragma once

#include "FrameClock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace vt {

// The screen's frame clock: a precise timer paced to the primary screen's
// refresh rate, running only while some subscriber animates.
class ScreenFrameClock final : public FrameClock {
    Q_OBJECT
public:
    explicit ScreenFrameClock(QObject* parent = nullptr);

    double now() const override;
    double refreshRate() const override;

protected:
    void startFrames() override;
    void stopFrames() override;

private:
    void frame();

    QElapsedTimer m_elapsed;
    QTimer m_timer;
    double m_nextFrame = 0;
};

} // namespace vt
