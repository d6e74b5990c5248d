#pragma once

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace vt::test {

// Runs the event loop until `done` holds or `timeoutMs` of real time pass;
// answers whether it held. This waits on real peers, never on a clock.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);

namespace detail {

template <class T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <class T>
QCoro::Task<void> capture(QCoro::Task<T> task, Outcome<T>* out)
{
    try {
        out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, Outcome<bool>* out)
{
    try {
        co_await std::move(task);
        out->value = true;
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

} // namespace detail

// Runs a task to its end on the event loop and gives its result, or rethrows
// what it threw.
template <class T>
T await(QCoro::Task<T>&& task, int timeoutMs = 30000)
{
    if constexpr (std::is_void_v<T>) {
        detail::Outcome<bool> outcome;
        auto runner = detail::captureVoid(std::move(task), &outcome);
        if (!pumpUntil([&] { return outcome.done; }, timeoutMs)) {
            throw std::runtime_error("task did not finish in time");
        }
        if (outcome.error) {
            std::rethrow_exception(outcome.error);
        }
    } else {
        detail::Outcome<T> outcome;
        auto runner = detail::capture(std::move(task), &outcome);
        if (!pumpUntil([&] { return outcome.done; }, timeoutMs)) {
            throw std::runtime_error("task did not finish in time");
        }
        if (outcome.error) {
            std::rethrow_exception(outcome.error);
        }
        return std::move(*outcome.value);
    }
}

// What a task threw, or null when it finished.
template <class T>
std::exception_ptr failureOf(QCoro::Task<T>&& task)
{
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace vt::test
