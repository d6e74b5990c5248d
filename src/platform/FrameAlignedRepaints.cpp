#include "FrameAlignedRepaints.h"

#include "FrameClock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace vt {

FrameAlignedRepaints::FrameAlignedRepaints(QWidget* window, FrameClock& clock)
    : QObject(window), m_window(window), m_clock(&clock)
{
    window->installEventFilter(this);
    connect(&clock, &FrameClock::frameDelivered, this, [this] {
        ++m_frames;
        release();
    });
    connect(&clock, &FrameClock::tickingChanged, this, [this](bool ticking) {
        if (!ticking) {
            release();
        }
    });
}

bool FrameAlignedRepaints::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::UpdateRequest) {
        return false;
    }
    if (m_clock && m_clock->isTicking() && m_paintedAt == m_frames) {
        // Qt sends no further request until this one is handled, so the
        // window's later updates gather under it until the tick releases it.
        m_holding = true;
        return true;
    }
    m_paintedAt = m_frames;
    return false;
}

void FrameAlignedRepaints::release()
{
    if (m_holding && m_window) {
        m_holding = false;
        QCoreApplication::postEvent(m_window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
}

} // namespace vt
