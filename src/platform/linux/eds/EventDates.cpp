/*
 * Judges whether the dates an iCalendar component carries are real ones, derives the identity and
 * version of an event, and picks the zone for floating times. The date check goes through the
 * properties by kind and hands each value to one validator, which lets an absent value pass. The
 * version is built from text read out of the same component, cut to fixed lengths. Nothing is kept
 * between calls.
 */
#include "platform/linux/eds/EventDates.h"

#include "platform/linux/eds/ComponentProperties.h"
#include "platform/linux/eds/GObjectRef.h"

#include <QTimeZone>

#include <libecal/libecal.h>

using namespace Qt::StringLiterals;

namespace {

// Absent is fine; a date needs a real day, a time a real clock reading.
bool malformed(ICalTime* time)
{
    if (!time || i_cal_time_is_null_time(time)) {
        return false;
    }
    gint year = 0;
    gint month = 0;
    gint day = 0;
    i_cal_time_get_date(time, &year, &month, &day);
    // The month is tested before the day, since the length of a month is only meaningful for 1 to
    // 12. 29 February passes in 2024 and fails in 2023; month 81 fails before its length is asked
    // for.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > i_cal_time_days_in_month(month, year)) {
        return true;
    }
    // A value of date type has no clock fields to judge.
    if (i_cal_time_is_date(time)) {
        return false;
    }
    gint hour = 0;
    gint minute = 0;
    gint second = 0;
    i_cal_time_get_time(time, &hour, &minute, &second);
    // Second 60 passes because a leap second is written that way.
    return hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60;
}

// Taken by value, so the reference a getter hands over lives through the check and is dropped
// after it.
bool malformed(GObjectRef<ICalTime> time)
{
    return malformed(time.get());
}

// Reads the first property of the kind; an absent one gives an empty string, which eventVersion()
// takes as the sign to fall back.
QString propertyText(ICalComponent* component, ICalPropertyKind kind)
{
    auto property = GObjectRef<ICalProperty>::adopt(i_cal_component_get_first_property(component, kind));
    if (!property) {
        return {};
    }
    // The text is the caller's to free, so it is copied into the QString first.
    gchar* text = i_cal_property_get_value_as_string(property.get());
    QString value = QString::fromUtf8(text).left(64);
    g_free(text);
    return value;
}

} // namespace

bool hasMalformedDates(ICalComponent* component)
{
    return anyProperty(
               component, I_CAL_DTSTART_PROPERTY,
               [](ICalProperty* p) { return malformed(GObjectRef<ICalTime>::adopt(i_cal_property_get_dtstart(p))); })
           || anyProperty(
               component, I_CAL_DTEND_PROPERTY,
               [](ICalProperty* p) { return malformed(GObjectRef<ICalTime>::adopt(i_cal_property_get_dtend(p))); })
           || anyProperty(
               component, I_CAL_DUE_PROPERTY,
               [](ICalProperty* p) { return malformed(GObjectRef<ICalTime>::adopt(i_cal_property_get_due(p))); })
           || anyProperty(component, I_CAL_RECURRENCEID_PROPERTY,
                          [](ICalProperty* p) {
                              return malformed(GObjectRef<ICalTime>::adopt(i_cal_property_get_recurrenceid(p)));
                          })
           || anyProperty(
               component, I_CAL_EXDATE_PROPERTY,
               [](ICalProperty* p) { return malformed(GObjectRef<ICalTime>::adopt(i_cal_property_get_exdate(p))); })
           || anyProperty(component, I_CAL_RDATE_PROPERTY,
                          [](ICalProperty* p) {
                              // An added date is either a single time or a period. The time of a
                              // period is null and passes as absent, so both ends of the period
                              // are checked as well.
                              auto added = GObjectRef<ICalDatetimeperiod>::adopt(i_cal_property_get_rdate(p));
                              if (!added) {
                                  return false;
                              }
                              if (malformed(GObjectRef<ICalTime>::adopt(i_cal_datetimeperiod_get_time(added.get())))) {
                                  return true;
                              }
                              auto period = GObjectRef<ICalPeriod>::adopt(i_cal_datetimeperiod_get_period(added.get()));
                              return period
                                     && (malformed(GObjectRef<ICalTime>::adopt(i_cal_period_get_start(period.get())))
                                         || malformed(GObjectRef<ICalTime>::adopt(i_cal_period_get_end(period.get()))));
                          })
           || anyProperty(component, I_CAL_RRULE_PROPERTY, [](ICalProperty* p) {
                  auto rule = GObjectRef<ICalRecurrence>::adopt(i_cal_property_get_rrule(p));
                  // A rule without UNTIL gives a null time and passes.
                  return rule && malformed(GObjectRef<ICalTime>::adopt(i_cal_recurrence_get_until(rule.get())));
              });
}

EventVersion eventVersion(ICalComponent* component)
{
    QString stamp = propertyText(component, I_CAL_LASTMODIFIED_PROPERTY);
    if (stamp.isEmpty()) {
        stamp = propertyText(component, I_CAL_DTSTAMP_PROPERTY);
    }
    // Bounded as the records that tell it are; the sequence first, so that a
    // long stamp never hides it.
    stamp = (QString::number(i_cal_component_get_sequence(component)) + u'#' + stamp).left(256);
    // With sequence 2 and a last change of 20240105T120000Z the stamp is "2#20240105T120000Z"; a
    // change to either part makes another version.
    return {QString::fromUtf8(i_cal_component_get_uid(component)).left(1024), stamp};
}

ICalTimezone* localZone()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    // Both zones returned here belong to libical, so the caller must not release them. UTC stands
    // in when the system names no zone or libical does not know it.
    if (ICalTimezone* zone = id.isEmpty() ? nullptr : i_cal_timezone_get_builtin_timezone(id.constData())) {
        return zone;
    }
    return i_cal_timezone_get_utc_timezone();
}
