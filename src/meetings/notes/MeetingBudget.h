#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QtGlobal>

#include <optional>

// The user's monthly meeting-time budget as the service keeps it.
struct MeetingBudget
{
    qint64 usedSeconds = 0;
    qint64 capSeconds = 0;
    bool unlimited = false;

    // None unless all three members are there: whole numbers within 64 bits and a Boolean.
    static std::optional<MeetingBudget> fromJson(const QJsonValue& json);

    friend bool operator==(const MeetingBudget&, const MeetingBudget&) = default;
};

Q_DECLARE_METATYPE(MeetingBudget)
