#pragma once

#include "core/Clock.h"

#include <map>
#include <memory>

namespace vt::test {

// A clock that moves only when the test says so. advance() fires every timer
// that falls due, in order, with now() set to each one's due time.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1000.0);
    ~ManualClock() override;

    double now() const override;
    QDateTime wallNow() const override;
    std::unique_ptr<ClockTimer> schedule(double seconds, std::function<void()> fire) override;

    void advance(double seconds);
    // Moves the wall clock alone, as a user changing the date would.
    void stepWall(double seconds);
    int pendingTimers() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace vt::test
