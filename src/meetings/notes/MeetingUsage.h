#pragma once

#include "meetings/notes/MeetingBudget.h"
#include "platform/SharedInstance.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class MeetingIntelligence;
class VoiceMeetingsAPI;

// The user's monthly meeting-time budget as the service last reported it:
// refreshed on request and after each recording. Shown, never enforced.
// GUI thread only; every property notifies on each assignment.
class MeetingUsage final : public QObject, public SharedInstance<MeetingUsage>
{
    Q_OBJECT
    // None before the first success and whenever a refresh finds the service unusable.
    Q_PROPERTY(std::optional<MeetingBudget> budget READ budget NOTIFY budgetChanged)
    // The last failed usage call's text; cleared by the next success.
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)

public:
    MeetingUsage(VoiceMeetingsAPI& api, const MeetingIntelligence& intelligence, QObject* parent = nullptr);
    ~MeetingUsage() override;

    const std::optional<MeetingBudget>& budget() const { return m_budget; }
    const std::optional<QString>& lastError() const { return m_lastError; }

    // Fetches the budget; without the service, forgets it (the last error stays).
    QCoro::Task<> refresh();
    // Books one recording's seconds. Less than a second, or a value that is
    // not a number of seconds at all (not finite, beyond 64 bits), sends nothing.
    QCoro::Task<> report(double seconds);

signals:
    void budgetChanged();
    void lastErrorChanged();

private:
    QCoro::Task<> apply(QCoro::Task<MeetingBudget> request);
    void setBudget(std::optional<MeetingBudget> budget);
    void setLastError(std::optional<QString> error);

    VoiceMeetingsAPI& m_api;
    const MeetingIntelligence& m_intelligence;
    std::optional<MeetingBudget> m_budget;
    std::optional<QString> m_lastError;
};
