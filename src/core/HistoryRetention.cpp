/*
 * Maps each retention to its stored word and to a cut-off time, counted back from the moment the
 * caller passes in.
 */
#include "core/HistoryRetention.h"

#include "platform/RawValue.h"

using namespace Qt::StringLiterals;

std::optional<HistoryRetention> HistoryRetention::fromRawValue(QStringView rawValue)
{
    return caseWithRawValue(allCases(), rawValue);
}

QString HistoryRetention::rawValue() const
{
    switch (m_value) {
    case SevenDays:
        return u"sevenDays"_s;
    case ThirtyDays:
        return u"thirtyDays"_s;
    case NinetyDays:
        return u"ninetyDays"_s;
    case Forever:
        break;
    }
    return u"forever"_s;
}

std::optional<QDateTime> HistoryRetention::cutoff(const QDateTime& now) const
{
    int days = 0;
    switch (m_value) {
    case SevenDays:
        days = 7;
        break;
    case ThirtyDays:
        days = 30;
        break;
    case NinetyDays:
        days = 90;
        break;
    case Forever:
        return std::nullopt;
    }
    // With SevenDays, 10 March at 12:00 local time gives 3 March at 12:00.
    const QDateTime cutoff = now.toLocalTime().addDays(-days);
    // A date that cannot be computed counts as no cut-off, so nothing is pruned by it.
    if (!cutoff.isValid())
        return std::nullopt;
    return cutoff;
}
