#pragma once

#include <QDateTime>

// Stored times are seconds since 2001-01-01 00:00:00 UTC as a double, the form
// our files have always used. The double itself is what gets kept and written:
// a QDateTime holds milliseconds only and would not give the file back exactly.
namespace ReferenceDate {

double secondsTo(const QDateTime& moment);
// The moment `seconds` after the reference date, to the millisecond, in UTC.
QDateTime addSeconds(double seconds);

} // namespace ReferenceDate
