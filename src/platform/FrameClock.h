#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace vt {

class FrameClockSubscription;

// One per application: ticks only while some subscription is active; every
// active subscriber gets the same frame time (monotonic seconds) in one tick
// and repaints only its own rectangle. Nothing runs while nothing moves.
class FrameClock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FrameClock() override;

    // The clock's monotonic seconds.
    virtual double now() const = 0;
    // Frames per second of the screen; 60 when unknown.
    virtual double refreshRate() const = 0;

    [[nodiscard]] std::unique_ptr<FrameClockSubscription> subscribe(std::function<void(double frameTime)> tick);
    // Some subscription is active.
    bool isTicking() const { return m_activeCount > 0; }

    // A ScreenFrameClock made on first use, unless a test installed another.
    static FrameClock& application();
    // Installs a clock for the whole process; null restores the screen's.
    static void setApplication(FrameClock* clock);

signals:
    void tickingChanged(bool ticking);
    // Every active subscriber has had this frame.
    void frameDelivered();

protected:
    // Implementations call this once per frame while ticking.
    void deliverFrame(double frameTime);
    virtual void startFrames() = 0;
    virtual void stopFrames() = 0;

private:
    friend class FrameClockSubscription;
    void activeChanged(bool active);
    void remove(FrameClockSubscription* subscription);

    std::vector<FrameClockSubscription*> m_subscriptions;
    int m_activeCount = 0;
};

// Destroying it unsubscribes. A new subscription is inactive.
class FrameClockSubscription {
public:
    ~FrameClockSubscription();
    FrameClockSubscription(const FrameClockSubscription&) = delete;
    FrameClockSubscription& operator=(const FrameClockSubscription&) = delete;

    // Animating or not; the clock runs while any subscription is.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // A lower rate for this subscriber (30 for 30 fps): frames in between
    // are skipped for it. 0 is every frame.
    void setMaximumRate(double framesPerSecond);
    double maximumRate() const { return m_maximumRate; }

private:
    friend class FrameClock;
    FrameClockSubscription(FrameClock* clock, std::function<void(double)> tick);
    void deliver(double frameTime);

    QPointer<FrameClock> m_clock;
    std::function<void(double)> m_tick;
    bool m_active = false;
    double m_maximumRate = 0;
    double m_nextDue = 0;
    bool m_due = true;
};

} // namespace vt
