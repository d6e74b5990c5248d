#pragma once

#include "core/SerialExecutor.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>

#include <exception>
#include <optional>
#include <type_traits>

namespace vt {

namespace detail {

template <class R>
struct CallOutcome {
    std::optional<R> value;
    std::exception_ptr error;
};

template <>
struct CallOutcome<void> {
    std::exception_ptr error;
};

template <class R>
QCoro::Task<R> awaitOutcome(QFuture<CallOutcome<R>> future)
{
    CallOutcome<R> outcome = co_await future;
    if (outcome.error) {
        std::rethrow_exception(outcome.error);
    }
    if constexpr (!std::is_void_v<R>) {
        co_return std::move(*outcome.value);
    }
}

} // namespace detail

// Runs a blocking job on `executor` and resumes the caller on its own thread
// with the job's result, or rethrows what the job threw (QFuture alone would
// only carry QException). The job is copied; pass it by name:
//     auto job = [value] { return work(value); };
//     co_return co_await callOn(executor, job);
// GCC 12 frees a lambda temporary that sits inside a co_await expression
// while the coroutine is still suspended, so a temporary is refused.
template <class F>
auto callOn(SerialExecutor& executor, F&& job) -> QCoro::Task<std::invoke_result_t<std::decay_t<F>&>>
{
    static_assert(std::is_lvalue_reference_v<F>,
                  "callOn: name the job first (auto job = [...] { ... }; co_await callOn(executor, job);): "
                  "GCC 12 frees a lambda temporary inside a co_await expression");
    using Job = std::decay_t<F>;
    using R = std::invoke_result_t<Job&>;
    QFuture<detail::CallOutcome<R>> future = executor.run([job = Job(job)]() mutable {
        detail::CallOutcome<R> outcome;
        try {
            if constexpr (std::is_void_v<R>) {
                job();
            } else {
                outcome.value.emplace(job());
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    return detail::awaitOutcome<R>(std::move(future));
}

} // namespace vt
