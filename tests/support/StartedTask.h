#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// A coroutine a test started without awaiting it: whether it has ended, and with
// which value or exception. Tests drive virtual time or the event loop until
// `finished`, then look; unlike TaskTesting::await, nothing here runs the loop.
template<typename T>
struct StartedTask
{
    bool finished = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};

    // The exception as E, or nothing when it ended otherwise.
    template<typename E>
    std::optional<E> errorAs() const
    {
        if (!error) {
            return std::nullopt;
        }
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

namespace startedTask {

template<typename T>
QCoro::Task<> recordOutcome(QCoro::Task<T> task, std::shared_ptr<StartedTask<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value = true;
        } else {
            outcome->value = co_await std::move(task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
}

} // namespace startedTask

// Runs `task` on its own; the returned outcome fills in when it ends.
template<typename T>
std::shared_ptr<StartedTask<T>> startTask(QCoro::Task<T>&& task)
{
    auto outcome = std::make_shared<StartedTask<T>>();
    startedTask::recordOutcome(std::move(task), outcome);
    return outcome;
}
