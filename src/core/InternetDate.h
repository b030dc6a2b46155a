#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Dates as our JSON files keep them: "yyyy-MM-ddTHH:mm:ssZ", UTC, whole
// seconds. Reading takes that form only (no fraction, no offset, no local
// time), so what is written reads back as the same instant.
namespace InternetDate {

// None for any other form or an impossible date or time (February 30th, 24:00).
std::optional<QDateTime> parse(const QString& text);
// The instant in UTC with its fraction of a second dropped; none for an
// invalid date or a year outside 1 to 9999, which the form cannot hold.
std::optional<QString> format(const QDateTime& date);

} // namespace InternetDate
