/*
 * Keeps the latest budget and the last error by passing each service call to apply(), which turns
 * a returned budget or a thrown TamsoError into property changes. The answer to a report is itself
 * the new budget, so no refresh has to follow it.
 */
#include "meetings/notes/MeetingUsage.h"

#include "meetings/notes/MeetingIntelligence.h"
#include "meetings/notes/VoiceMeetingsAPI.h"
#include "platform/TamsoError.h"

#include <QPointer>

MeetingUsage::MeetingUsage(VoiceMeetingsAPI& api, const MeetingIntelligence& intelligence, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_intelligence(intelligence)
{
}

MeetingUsage::~MeetingUsage() = default;

QCoro::Task<> MeetingUsage::refresh()
{
    if (!m_intelligence.isAvailable()) {
        setBudget(std::nullopt);
        co_return;
    }
    // Made before they are awaited: g++ 12 destroys temporaries of an awaited expression twice.
    QCoro::Task<> applying = apply(m_api.usage());
    co_await std::move(applying);
}

QCoro::Task<> MeetingUsage::report(double seconds)
{
    // Also false for NaN; infinity and values beyond 64 bits have no whole number to send.
    constexpr double limit = 9223372036854775807.0;
    // As a double the limit becomes 2^63, so the strict comparison admits only values that fit 64
    // bits. The lower bound applies before rounding: 0.9 is dropped, not booked as 1.
    if (!m_intelligence.isAvailable() || !(seconds >= 1.0) || !(seconds < limit))
        co_return;
    QCoro::Task<> applying = apply(m_api.reportUsage(seconds));
    co_await std::move(applying);
}

QCoro::Task<> MeetingUsage::apply(QCoro::Task<MeetingBudget> request)
{
    const QPointer<MeetingUsage> self(this);
    std::optional<MeetingBudget> budget;
    std::optional<QString> failure;
    try {
        budget = co_await std::move(request);
    } catch (const TamsoError& error) {
        failure = error.description();
    }
    if (!self)
        co_return;
    if (budget) {
        setBudget(budget);
        setLastError(std::nullopt);
    } else {
        // The budget is left alone, so the last known figures stay visible beside the error.
        setLastError(failure);
    }
}

void MeetingUsage::setBudget(std::optional<MeetingBudget> budget)
{
    m_budget = std::move(budget);
    emit budgetChanged();
}

void MeetingUsage::setLastError(std::optional<QString> error)
{
    m_lastError = std::move(error);
    emit lastErrorChanged();
}
