#include "ScreenFrameClock.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace vt {

ScreenFrameClock::ScreenFrameClock(QObject* parent) : FrameClock(parent)
{
    m_elapsed.start();
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ScreenFrameClock::frame);
}

double ScreenFrameClock::now() const
{
    return double(m_elapsed.nsecsElapsed()) / 1e9;
}

double ScreenFrameClock::refreshRate() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double rate = screen ? screen->refreshRate() : 0.0;
    return std::isfinite(rate) && rate >= 1 ? rate : 60.0;
}

void ScreenFrameClock::startFrames()
{
    m_nextFrame = now();
    m_timer.start(0);
}

void ScreenFrameClock::stopFrames()
{
    m_timer.stop();
}

void ScreenFrameClock::frame()
{
    const double period = 1.0 / refreshRate();
    const double time = now();
    // Frames are paced from their due times, so the timer's lateness does
    // not add up; after a stall the next frame is one period from now.
    m_nextFrame = time - m_nextFrame > period ? time + period : m_nextFrame + period;
    deliverFrame(time);
    if (isTicking()) {
        m_timer.start(std::max(0, int(std::lround((m_nextFrame - now()) * 1000.0))));
    }
}

} // namespace vt
