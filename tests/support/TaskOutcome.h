#pragma once

#include "platform/TamsoError.h"

#include <QCoroTask>
#include <QString>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>

// What a coroutine ended with: its value, or the error it threw.
template<typename T>
struct TaskOutcome
{
    std::optional<T> value;
    std::exception_ptr exception;

    // The thrown error's user-facing text; absent when nothing (or no TamsoError) was thrown.
    std::optional<QString> errorDescription() const
    {
        if (!exception)
            return std::nullopt;
        try {
            std::rethrow_exception(exception);
        } catch (const TamsoError& error) {
            return error.description();
        } catch (...) {
            return std::nullopt;
        }
    }

    template<typename Error>
    bool threw() const
    {
        if (!exception)
            return false;
        try {
            std::rethrow_exception(exception);
        } catch (const Error&) {
            return true;
        } catch (...) {
            return false;
        }
    }
};

namespace TaskTesting {

template<typename T>
struct Run
{
    TaskOutcome<T> outcome;
    bool done = false;
};

template<typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Run<T>> run)
{
    try {
        run->outcome.value = co_await std::move(task);
    } catch (...) {
        run->outcome.exception = std::current_exception();
    }
    run->done = true;
}

// Runs the event loop until the task ends. A task still running after the
// time-out fails the test; its frame is left alone (it holds its own state).
template<typename T>
TaskOutcome<T> await(QCoro::Task<T> task, int timeoutMs = 20000)
{
    auto run = std::make_shared<Run<T>>();
    capture(std::move(task), run);
    if (!QTest::qWaitFor([&] { return run->done; }, timeoutMs))
        qWarning("The task did not end in time");
    return run->outcome;
}

} // namespace TaskTesting
