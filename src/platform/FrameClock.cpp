#include "FrameClock.h"

#include "ScreenFrameClock.h"

#include <QCoreApplication>

#include <algorithm>

namespace vt {

namespace {

QPointer<FrameClock>& installedClock()
{
    static QPointer<FrameClock> clock;
    return clock;
}

QPointer<FrameClock>& screenClock()
{
    static QPointer<FrameClock> clock;
    return clock;
}

} // namespace

FrameClock::~FrameClock()
{
    // Subscriptions that outlive the clock just stop being ticked.
    for (FrameClockSubscription* subscription : m_subscriptions) {
        subscription->m_clock = nullptr;
    }
}

std::unique_ptr<FrameClockSubscription> FrameClock::subscribe(std::function<void(double)> tick)
{
    std::unique_ptr<FrameClockSubscription> subscription(new FrameClockSubscription(this, std::move(tick)));
    m_subscriptions.push_back(subscription.get());
    return subscription;
}

FrameClock& FrameClock::application()
{
    if (installedClock()) {
        return *installedClock();
    }
    if (!screenClock()) {
        screenClock() = new ScreenFrameClock(QCoreApplication::instance());
    }
    return *screenClock();
}

void FrameClock::setApplication(FrameClock* clock)
{
    installedClock() = clock;
}

void FrameClock::deliverFrame(double frameTime)
{
    // A tick may subscribe, unsubscribe or stop others: walk a copy and skip
    // whoever left in the meantime.
    const std::vector<FrameClockSubscription*> subscribers = m_subscriptions;
    for (FrameClockSubscription* subscription : subscribers) {
        if (std::find(m_subscriptions.begin(), m_subscriptions.end(), subscription) == m_subscriptions.end()) {
            continue;
        }
        if (subscription->m_active) {
            subscription->deliver(frameTime);
        }
    }
    emit frameDelivered();
}

void FrameClock::activeChanged(bool active)
{
    const bool wasTicking = isTicking();
    m_activeCount += active ? 1 : -1;
    if (wasTicking == isTicking()) {
        return;
    }
    if (isTicking()) {
        startFrames();
    } else {
        stopFrames();
    }
    emit tickingChanged(isTicking());
}

void FrameClock::remove(FrameClockSubscription* subscription)
{
    m_subscriptions.erase(std::remove(m_subscriptions.begin(), m_subscriptions.end(), subscription),
                          m_subscriptions.end());
}

FrameClockSubscription::FrameClockSubscription(FrameClock* clock, std::function<void(double)> tick)
    : m_clock(clock), m_tick(std::move(tick))
{
}

FrameClockSubscription::~FrameClockSubscription()
{
    setActive(false);
    if (m_clock) {
        m_clock->remove(this);
    }
}

void FrameClockSubscription::setActive(bool active)
{
    if (m_active == active) {
        return;
    }
    m_active = active;
    m_due = true;
    if (m_clock) {
        m_clock->activeChanged(active);
    }
}

void FrameClockSubscription::setMaximumRate(double framesPerSecond)
{
    m_maximumRate = framesPerSecond > 0 ? framesPerSecond : 0;
    m_due = true;
}

void FrameClockSubscription::deliver(double frameTime)
{
    if (m_maximumRate > 0 && m_clock) {
        const double period = 1.0 / m_maximumRate;
        // Half a screen frame of slack keeps a 30 fps subscriber on every
        // other frame of a 60 Hz screen despite timer jitter; the due times
        // advance by whole periods, so it never gets more than its rate.
        const double slack = 0.5 / std::max(m_clock->refreshRate(), 1.0);
        if (!m_due && frameTime + slack < m_nextDue) {
            return;
        }
        m_nextDue = m_due || frameTime - m_nextDue > period ? frameTime + period : m_nextDue + period;
        m_due = false;
    }
    if (m_tick) {
        m_tick(frameTime);
    }
}

} // namespace vt
