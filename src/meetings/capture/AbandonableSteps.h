#pragma once

#include <QPromise>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Waits for the steps of a start that a stop does not wait for: the token
// endpoint may take a minute, and a stop (a quit) must not. Each step runs to
// its end by itself, its outcome dropped when nobody waits any more; a waiter
// woken by wake() gives up as soon as its step is no longer wanted. GUI thread.
class AbandonableSteps
{
public:
    AbandonableSteps() = default;
    // Wakes every waiter: none is left waiting on a wait that is gone.
    ~AbandonableSteps() { m_waits->wakeAll(); }
    AbandonableSteps(const AbandonableSteps&) = delete;
    AbandonableSteps& operator=(const AbandonableSteps&) = delete;

    // The value of `step`; none once `abandoned()` holds before the step has
    // ended. Rethrows what the step threw. `abandoned` is asked before the
    // wait and at every wake; it must also answer once this object is gone.
    template<typename T>
    QCoro::Task<std::optional<T>> awaitUnless(QCoro::Task<T> step, std::function<bool()> abandoned);
    // Every waiter asks its `abandoned` again: a stop came.
    void wake() { m_waits->wakeAll(); }

private:
    // Kept by the waiters too, so that a wait outlives this object's end.
    struct Waits
    {
        std::vector<std::shared_ptr<QPromise<void>>> pending;
        void wakeAll()
        {
            for (const std::shared_ptr<QPromise<void>>& wait : std::exchange(pending, {}))
                wait->finish();
        }
    };

    // What a step ended with, kept for whoever still waits for it.
    template<typename T>
    struct Outcome
    {
        std::optional<T> value;
        std::exception_ptr error;
        bool ended = false;
    };

    // Runs `step` to its end, whether or not anyone still waits for it, then
    // wakes the waiters.
    template<typename T>
    static QCoro::Task<> relay(QCoro::Task<T> step, std::shared_ptr<Outcome<T>> outcome, std::weak_ptr<Waits> waits)
    {
        try {
            outcome->value = co_await std::move(step);
        } catch (...) {
            outcome->error = std::current_exception();
        }
        outcome->ended = true;
        if (const std::shared_ptr<Waits> still = waits.lock())
            still->wakeAll();
    }

    std::shared_ptr<Waits> m_waits = std::make_shared<Waits>();
};

template<typename T>
QCoro::Task<std::optional<T>> AbandonableSteps::awaitUnless(QCoro::Task<T> step, std::function<bool()> abandoned)
{
    const std::shared_ptr<Waits> waits = m_waits;
    const auto outcome = std::make_shared<Outcome<T>>();
    // Left to end by itself when nobody waits any more; its outcome is dropped.
    QCoro::Task<> relayed = relay(std::move(step), outcome, std::weak_ptr<Waits>(waits));
    while (!outcome->ended) {
        if (abandoned())
            co_return std::nullopt;
        const auto wait = std::make_shared<QPromise<void>>();
        wait->start();
        waits->pending.push_back(wait);
        co_await wait->future();
    }
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(outcome->value);
}
