#include <QLoggingCategory>

// The calendar reading's warnings, in the app and in the calendar reader.
Q_LOGGING_CATEGORY(lcCalendar, "tamso.calendar", QtWarningMsg)
