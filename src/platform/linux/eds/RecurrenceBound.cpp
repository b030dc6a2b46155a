#include "platform/linux/eds/RecurrenceBound.h"

#include <QList>

#include <algorithm>
#include <libecal/libecal.h>
#include <limits>

namespace {

constexpr time_t day = 24 * 60 * 60;

qsizetype listSize(const short* list, qsizetype capacity)
{
    qsizetype size = 0;
    while (size < capacity && list[size] != ICAL_RECURRENCE_ARRAY_MAX) {
        ++size;
    }
    return size;
}

// One period of the rule, months and years at their shortest.
double periodSeconds(icalrecurrencetype_frequency frequency)
{
    switch (frequency) {
    case ICAL_SECONDLY_RECURRENCE:
        return 1;
    case ICAL_MINUTELY_RECURRENCE:
        return 60;
    case ICAL_HOURLY_RECURRENCE:
        return 60 * 60;
    case ICAL_DAILY_RECURRENCE:
        return day;
    case ICAL_WEEKLY_RECURRENCE:
        return 7 * day;
    case ICAL_MONTHLY_RECURRENCE:
        return 28 * day;
    case ICAL_YEARLY_RECURRENCE:
        return 365 * day;
    default:
        return 0;
    }
}

// The most starts one period may give: the parts finer than the period
// multiply it.
double startsPerPeriod(const icalrecurrencetype& rule)
{
    const auto many = [](const short* list, qsizetype capacity) {
        return double(std::max<qsizetype>(1, listSize(list, capacity)));
    };
    const icalrecurrencetype_frequency frequency = rule.freq;
    double starts = 1;
    if (frequency > ICAL_SECONDLY_RECURRENCE) {
        starts *= many(rule.by_second, ICAL_BY_SECOND_SIZE);
    }
    if (frequency > ICAL_MINUTELY_RECURRENCE) {
        starts *= many(rule.by_minute, ICAL_BY_MINUTE_SIZE);
    }
    if (frequency > ICAL_HOURLY_RECURRENCE) {
        starts *= many(rule.by_hour, ICAL_BY_HOUR_SIZE);
    }
    if (frequency >= ICAL_WEEKLY_RECURRENCE && listSize(rule.by_day, ICAL_BY_DAY_SIZE)) {
        // A day of the week falls up to five times in a month, 53 in a year.
        const double perWeekday = frequency == ICAL_YEARLY_RECURRENCE    ? 53
                                  : frequency == ICAL_MONTHLY_RECURRENCE ? 5
                                                                         : 1;
        starts *= many(rule.by_day, ICAL_BY_DAY_SIZE) * perWeekday;
    }
    if (frequency >= ICAL_MONTHLY_RECURRENCE) {
        starts *= many(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    }
    if (frequency == ICAL_YEARLY_RECURRENCE) {
        starts *= many(rule.by_month, ICAL_BY_MONTH_SIZE) * many(rule.by_year_day, ICAL_BY_YEARDAY_SIZE)
                  * many(rule.by_week_no, ICAL_BY_WEEKNO_SIZE)
                  * (listSize(rule.by_week_no, ICAL_BY_WEEKNO_SIZE) ? 7 : 1);
    }
    return starts;
}

// A rule finer than a day that keeps only some days, months or weeks steps
// through every period between two that it keeps, and through every one to
// the end of time when none is kept (the 30th of February).
bool filtersDays(const icalrecurrencetype& rule)
{
    return rule.freq < ICAL_DAILY_RECURRENCE
           && (listSize(rule.by_day, ICAL_BY_DAY_SIZE) || listSize(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE)
               || listSize(rule.by_year_day, ICAL_BY_YEARDAY_SIZE) || listSize(rule.by_week_no, ICAL_BY_WEEKNO_SIZE)
               || listSize(rule.by_month, ICAL_BY_MONTH_SIZE));
}

// The steps of a rule between two that it keeps, at most.
double stepsBetweenStarts(const icalrecurrencetype& rule)
{
    if (rule.freq == ICAL_SECONDLY_RECURRENCE && listSize(rule.by_hour, ICAL_BY_HOUR_SIZE)) {
        return day;
    }
    if (rule.freq == ICAL_SECONDLY_RECURRENCE && listSize(rule.by_minute, ICAL_BY_MINUTE_SIZE)) {
        return 60 * 60;
    }
    if (rule.freq == ICAL_MINUTELY_RECURRENCE && listSize(rule.by_hour, ICAL_BY_HOUR_SIZE)) {
        return 24 * 60;
    }
    return 1;
}

const icalrecurrencetype& nativeRule(ICalRecurrence* rule)
{
    return *static_cast<const icalrecurrencetype*>(i_cal_object_get_native(I_CAL_OBJECT(rule)));
}

// The zone a time property is written in, as the calendar resolves it.
ICalTimezone* zoneOf(ICalProperty* property, ICalTime* time, ECalClient* client)
{
    if (i_cal_time_is_utc(time) || i_cal_time_is_date(time)) {
        return i_cal_timezone_get_utc_timezone();
    }
    auto tzid = GObjectRef<ICalParameter>::adopt(i_cal_property_get_first_parameter(property, I_CAL_TZID_PARAMETER));
    if (tzid) {
        if (ICalTimezone* zone =
                e_cal_client_tzlookup_cb(i_cal_parameter_get_tzid(tzid.get()), client, nullptr, nullptr)) {
            return zone;
        }
    }
    if (ICalTimezone* zone = e_cal_client_get_default_timezone(client)) {
        return zone;
    }
    return i_cal_timezone_get_utc_timezone();
}

// `time` moved by `seconds` on its own clock.
GObjectRef<ICalTime> movedBy(ICalTime* time, time_t seconds)
{
    auto moved = GObjectRef<ICalTime>::adopt(i_cal_time_clone(time));
    i_cal_time_adjust(moved.get(), gint(seconds / day), 0, 0, gint(seconds % day));
    return moved;
}

} // namespace

BoundRecurrence boundRecurrence(ICalComponent* component, ECalClient* client, time_t from, time_t to, time_t dateShift)
{
    QList<GObjectRef<ICalRecurrence>> rules;
    for (auto property =
             GObjectRef<ICalProperty>::adopt(i_cal_component_get_first_property(component, I_CAL_RRULE_PROPERTY));
         property; property = GObjectRef<ICalProperty>::adopt(
                       i_cal_component_get_next_property(component, I_CAL_RRULE_PROPERTY))) {
        if (auto rule = GObjectRef<ICalRecurrence>::adopt(i_cal_property_get_rrule(property.get()))) {
            rules.append(std::move(rule));
        }
    }
    auto startProperty =
        GObjectRef<ICalProperty>::adopt(i_cal_component_get_first_property(component, I_CAL_DTSTART_PROPERTY));
    auto start = GObjectRef<ICalTime>::adopt(i_cal_component_get_dtstart(component));
    if (rules.isEmpty() || !startProperty || !start || i_cal_time_is_null_time(start.get())) {
        // Dates listed one by one cost what the event's own size does.
        return {GObjectRef<ICalComponent>::share(component), 1, from};
    }
    const bool dated = i_cal_time_is_date(start.get());
    if (dated) {
        from += dateShift;
        to += dateShift;
    }
    ICalTimezone* zone = zoneOf(startProperty.get(), start.get(), client);
    const time_t firstStart = i_cal_time_as_timet_with_zone(start.get(), zone);
    auto end = GObjectRef<ICalTime>::adopt(i_cal_component_get_dtend(component));
    time_t duration = 0;
    if (end && !i_cal_time_is_null_time(end.get())) {
        auto endProperty =
            GObjectRef<ICalProperty>::adopt(i_cal_component_get_first_property(component, I_CAL_DTEND_PROPERTY));
        ICalTimezone* endZone = endProperty ? zoneOf(endProperty.get(), end.get(), client) : zone;
        duration = std::max<time_t>(0, i_cal_time_as_timet_with_zone(end.get(), endZone) - firstStart);
    }

    const bool excludesByRule =
        bool(GObjectRef<ICalProperty>::adopt(i_cal_component_get_first_property(component, I_CAL_EXRULE_PROPERTY)));
    const bool oneRule = rules.size() == 1 && !excludesByRule && nativeRule(rules.front().get()).count == 0;
    const icalrecurrencetype& first = nativeRule(rules.front().get());
    const double step = periodSeconds(first.freq) * std::max<short>(1, first.interval);
    // The last start that ends before the span: every one from there on is
    // the same whichever of them the rule counts from.
    const time_t before = from - duration - 1;
    GObjectRef<ICalComponent> expanded = GObjectRef<ICalComponent>::share(component);
    time_t expandFrom = firstStart;
    if (oneRule && first.freq <= ICAL_WEEKLY_RECURRENCE && step > 0 && firstStart < before) {
        const auto stepSeconds = time_t(step);
        time_t periods = (before - firstStart) / stepSeconds;
        GObjectRef<ICalTime> moved;
        time_t movedStart = 0;
        // A change of summer time between the two moves the clock: the
        // periods are counted again from where the first guess landed.
        for (int guess = 0; guess < 4; ++guess) {
            moved = movedBy(start.get(), periods * stepSeconds);
            movedStart = i_cal_time_as_timet_with_zone(moved.get(), zone);
            if (movedStart > before) {
                periods -= (movedStart - before + stepSeconds - 1) / stepSeconds;
            } else if (before - movedStart >= stepSeconds) {
                periods += (before - movedStart) / stepSeconds;
            } else {
                break;
            }
        }
        if (periods > 0 && movedStart <= before) {
            auto copy = GObjectRef<ICalComponent>::adopt(i_cal_component_clone(component));
            auto copyStart =
                GObjectRef<ICalProperty>::adopt(i_cal_component_get_first_property(copy.get(), I_CAL_DTSTART_PROPERTY));
            i_cal_property_set_dtstart(copyStart.get(), moved.get());
            if (auto copyEnd = GObjectRef<ICalProperty>::adopt(
                    i_cal_component_get_first_property(copy.get(), I_CAL_DTEND_PROPERTY))) {
                auto endTime = GObjectRef<ICalTime>::adopt(i_cal_property_get_dtend(copyEnd.get()));
                if (endTime) {
                    i_cal_property_set_dtend(copyEnd.get(), movedBy(endTime.get(), periods * stepSeconds).get());
                }
            }
            expanded = std::move(copy);
            expandFrom = movedStart;
        }
    }

    // What the expansion will step through, at most.
    double steps = 0;
    for (const auto& rule : rules) {
        const icalrecurrencetype& native = nativeRule(rule.get());
        const double ruleStep = periodSeconds(native.freq) * std::max<short>(1, native.interval);
        if (ruleStep <= 0 || filtersDays(native)) {
            return {std::move(expanded), std::numeric_limits<double>::infinity(), expandFrom};
        }
        // The expansion stops at the rule's end; read as UTC, a day later
        // covers any zone it was meant in.
        time_t expandTo = to;
        if (!icaltime_is_null_time(native.until)) {
            expandTo = std::min(expandTo, icaltime_as_timet(native.until) + day);
        }
        double periods = std::max(0.0, double(expandTo - expandFrom) / ruleStep) + 1;
        if (native.count > 0) {
            periods = std::min(periods, double(native.count));
        }
        steps += periods * startsPerPeriod(native) * stepsBetweenStarts(native);
    }
    return {std::move(expanded), steps, expandFrom};
}
