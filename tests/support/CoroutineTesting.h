#pragma once

#include "platform/TamsoError.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace CoroutineTesting {

// How a task ended.
struct Outcome
{
    std::exception_ptr error;
    // The user-facing text when it threw one of our errors.
    QString description;

    bool threw() const { return bool(error); }

    // The error it threw, when of that type.
    template<typename Error>
    std::optional<Error> as() const
    {
        if (!error) {
            return std::nullopt;
        }
        try {
            std::rethrow_exception(error);
        } catch (const Error& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

namespace detail {

inline QCoro::Task<Outcome> outcomeOf(QCoro::Task<> task)
{
    Outcome outcome;
    try {
        co_await std::move(task);
    } catch (const TamsoError& error) {
        outcome.error = std::current_exception();
        outcome.description = error.description();
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

} // namespace detail

// Runs the task to its end in a nested event loop. (QCoro's own waitFor never
// returns when the task throws.)
inline Outcome outcomeOf(QCoro::Task<> task)
{
    return QCoro::waitFor(detail::outcomeOf(std::move(task)));
}

} // namespace CoroutineTesting
