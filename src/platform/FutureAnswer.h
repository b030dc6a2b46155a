#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <coroutine>
#include <optional>
#include <utility>

// `co_await FutureAnswer(future)` waits for the future to end and gives its
// result, or none when it ended without one: its promise was dropped
// unanswered (as by a D-Bus watcher destroyed with its connection) or it
// failed. Awaiting the future itself would read a result that is not there.
template<typename T>
class FutureAnswer
{
public:
    explicit FutureAnswer(QFuture<T> future)
        : m_future(std::move(future))
    {
    }

    bool await_ready() const noexcept { return m_future.isFinished(); }
    void await_suspend(std::coroutine_handle<> coroutine)
    {
        // Resumes from this thread's event loop once the future has ended,
        // answered or not.
        auto* watcher = new QFutureWatcher<T>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, coroutine] {
            watcher->deleteLater();
            coroutine.resume();
        });
        watcher->setFuture(m_future);
    }
    std::optional<T> await_resume() const
    {
        if (m_future.isCanceled() || m_future.resultCount() == 0)
            return std::nullopt;
        return m_future.result();
    }

private:
    QFuture<T> m_future;
};
