#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Date-times as the maker's services send them (RFC 3339): "2024-03-05T15:07:09Z",
// with an optional fraction of a second and "Z" or an offset "+01:00". A text
// without a zone, a date alone or an impossible date or time is none.
namespace ServiceDateTime {

// The instant, in UTC, to the millisecond (further digits are dropped).
std::optional<QDateTime> parse(const QString& text);

} // namespace ServiceDateTime
