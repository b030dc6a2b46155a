/*
 * Turns a thrown exception into text to show and queues work for the GUI thread.
 */
#include "platform/StepFailure.h"

#include "platform/TamsoError.h"

#include <QCoreApplication>
#include <QMetaObject>

QString descriptionOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TamsoError& tamsoError) {
        return tamsoError.description();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
    }
    return {};
}

// An empty string still means failure: a thrown type outside std::exception yields one, while
// success yields nullopt.
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<> step)
{
    try {
        co_await std::move(step);
    } catch (...) {
        co_return descriptionOf(std::current_exception());
    }
    co_return std::nullopt;
}

void onGuiThread(std::function<void()> work)
{
    // Queued even when called on the GUI thread, so `work` never runs inside this call.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}
