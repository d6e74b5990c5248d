#pragma once

#include "CancelToken.h"

#include <QCoroTask>
#include <QDateTime>

#include <functional>
#include <memory>

namespace vt {

// A scheduled callback; destroying the handle cancels it.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
};

// Every interval the program measures comes from now(), never from the wall
// clock, so a clock step cannot stretch or cut a wait.
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic seconds from an arbitrary origin.
    virtual double now() const = 0;
    virtual QDateTime wallNow() const = 0;

    // Calls `fire` once on the calling (main) thread after `seconds`.
    [[nodiscard]] virtual std::unique_ptr<ClockTimer> schedule(double seconds, std::function<void()> fire) = 0;

    // Ends after `seconds`, or throws vt::Cancelled as soon as `token` fires.
    QCoro::Task<void> sleep(double seconds, CancelToken token = {});

    // The real clock of the process.
    static Clock& system();
};

class SystemClock final : public Clock {
public:
    double now() const override;
    QDateTime wallNow() const override;
    std::unique_ptr<ClockTimer> schedule(double seconds, std::function<void()> fire) override;
};

} // namespace vt
