#include "Clock.h"

#include "DeferredDelete.h"
#include "UserError.h"

#include <QCoroSignal>
#include <QTimer>
#include <algorithm>

#include <chrono>
#include <cmath>

namespace vt {

namespace {

// Resumes a sleeper once. The awaiting side resumes through a queued call,
// so a second emission (the timer and a cancel both firing) would reach a
// coroutine that has already gone on.
class Wake : public QObject {
    Q_OBJECT
public:
    void fire()
    {
        if (!m_fired) {
            m_fired = true;
            emit woke();
        }
    }

signals:
    void woke();

private:
    bool m_fired = false;
};

class QtTimer final : public ClockTimer {
public:
    QtTimer(double seconds, std::function<void()> fire) : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer.get(), &QTimer::timeout, std::move(fire));
        const double ms = std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 0.0, 2.0e9) : 2.0e9;
        m_timer->start(static_cast<int>(std::ceil(ms)));
    }

    ~QtTimer() override { m_timer->stop(); }

private:
    // A timer may be released from inside its own callback.
    DeferredPtr<QTimer> m_timer;
};

} // namespace

QCoro::Task<void> Clock::sleep(double seconds, CancelToken token)
{
    token.throwIfCancelled();
    DeferredPtr<Wake> wake(new Wake);
    Wake* target = wake.get();
    auto timer = schedule(seconds, [target] { target->fire(); });
    QObject::connect(token.state(), &CancelState::cancelled, target, &Wake::fire);
    co_await qCoro(target, &Wake::woke);
    token.throwIfCancelled();
}

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

double SystemClock::now() const
{
    static const auto origin = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
}

QDateTime SystemClock::wallNow() const
{
    return QDateTime::currentDateTimeUtc();
}

std::unique_ptr<ClockTimer> SystemClock::schedule(double seconds, std::function<void()> fire)
{
    return std::make_unique<QtTimer>(seconds, std::move(fire));
}

} // namespace vt

#include "Clock.moc"
