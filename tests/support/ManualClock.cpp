/*
 * Keeps time as plain numbers and runs timers from an ordered map keyed by due instant and
 * sequence number, so timers due at the same instant fire in the order they were scheduled.
 * schedule() adds an entry and returns a handle whose destruction removes it. advance() takes
 * entries from the front and moves both now and the wall clock along before each call. Handles
 * hold the state weakly, so one may outlive the clock.
 */
#include "ManualClock.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <cmath>

namespace vt::test {

struct ManualClock::State {
    double now = 0;
    QDateTime wall = QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
    quint64 nextSeq = 0;
    std::map<std::pair<double, quint64>, std::function<void()>> timers;
};

namespace {

class ManualTimer final : public ClockTimer {
public:
    ManualTimer(std::weak_ptr<ManualClock::State> state, std::pair<double, quint64> key)
        : m_state(std::move(state)), m_key(key)
    {
    }
    ~ManualTimer() override
    {
        // Once the timer has fired its key is no longer in the map, and the erase does nothing.
        if (auto state = m_state.lock()) {
            state->timers.erase(m_key);
        }
    }

private:
    std::weak_ptr<ManualClock::State> m_state;
    std::pair<double, quint64> m_key;
};

void moveTo(ManualClock::State& state, double instant)
{
    // Time never runs backwards here: a callback that advances the clock itself may leave now past
    // this instant, and the step is then 0.
    const double step = std::max(instant - state.now, 0.0);
    state.now += step;
    state.wall = state.wall.addMSecs(qint64(std::llround(step * 1000)));
}

} // namespace

ManualClock::ManualClock(double start) : m_state(std::make_shared<State>())
{
    m_state->now = start;
}

ManualClock::~ManualClock() = default;

double ManualClock::now() const
{
    return m_state->now;
}

QDateTime ManualClock::wallNow() const
{
    return m_state->wall;
}

std::unique_ptr<ClockTimer> ManualClock::schedule(double seconds, std::function<void()> fire)
{
    // A negative delay is due at once; an infinite or NaN one lands 1e12 seconds ahead and still
    // counts as pending.
    const double delay = std::isfinite(seconds) ? std::max(seconds, 0.0) : 1e12;
    const std::pair<double, quint64> key{m_state->now + delay, m_state->nextSeq++};
    m_state->timers.emplace(key, std::move(fire));
    return std::make_unique<ManualTimer>(m_state, key);
}

void ManualClock::advance(double seconds)
{
    const double target = m_state->now + seconds;
    while (!m_state->timers.empty() && m_state->timers.begin()->first.first <= target) {
        // Taken out before the call, so the callback may drop its own handle or schedule again. A
        // new timer due by the target fires in this same advance: from 1000, advance(5) runs a 2
        // second timer that re-arms itself at 1002 and 1004, then stops at 1005.
        auto node = m_state->timers.extract(m_state->timers.begin());
        const double due = node.key().first;
        moveTo(*m_state, due);
        node.mapped()();
        // Let resumed coroutines and queued work settle before the next timer.
        QCoreApplication::processEvents();
    }
    moveTo(*m_state, target);
    QCoreApplication::processEvents();
}

void ManualClock::stepWall(double seconds)
{
    m_state->wall = m_state->wall.addMSecs(qint64(std::llround(seconds * 1000)));
}

int ManualClock::pendingTimers() const
{
    return int(m_state->timers.size());
}

} // namespace vt::test
