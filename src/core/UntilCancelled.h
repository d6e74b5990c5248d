#pragma once

#include "core/CancelToken.h"
#include "core/UserError.h"

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace vt {

namespace detail {

template <class T>
struct Race {
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
    bool settled = false;
    std::coroutine_handle<> waiter;
    QMetaObject::Connection cancelling;

    void settle()
    {
        if (settled) {
            return;
        }
        settled = true;
        QObject::disconnect(cancelling);
        if (std::coroutine_handle<> resumed = std::exchange(waiter, {})) {
            resumed.resume();
        }
    }

    struct Settled {
        Race* race;
        bool await_ready() const noexcept { return race->settled; }
        void await_suspend(std::coroutine_handle<> awaiting) noexcept { race->waiter = awaiting; }
        void await_resume() const noexcept {}
    };
};

// Runs `task` to its end on its own and reports into `race` unless the race
// is already over.
template <class T>
QCoro::Task<void> feedRace(QCoro::Task<T> task, std::shared_ptr<Race<T>> race)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (!race->settled) {
                race->value.emplace();
            }
        } else {
            T value = co_await std::move(task);
            if (!race->settled) {
                race->value.emplace(std::move(value));
            }
        }
    } catch (...) {
        if (!race->settled) {
            race->error = std::current_exception();
        }
    }
    race->settle();
}

} // namespace detail

// `task`'s answer, or Cancelled as soon as `token` fires: the caller resumes
// within cancel() itself, so nothing of its own waits for an event loop that
// may never turn again. The task is left to end on its own; its answer is
// dropped.
template <class T>
QCoro::Task<T> untilCancelled(QCoro::Task<T> task, CancelToken token)
{
    auto race = std::make_shared<detail::Race<T>>();
    // Started at once; it outlives this frame when the token wins.
    detail::feedRace(std::move(task), race);
    if (!race->settled) {
        race->cancelling = token.onCancel(token.state(), [race] { race->settle(); });
    }
    typename detail::Race<T>::Settled settled{race.get()};
    co_await settled;
    if (race->error) {
        std::rethrow_exception(race->error);
    }
    if (!race->value) {
        throw Cancelled();
    }
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*race->value);
    }
}

} // namespace vt
