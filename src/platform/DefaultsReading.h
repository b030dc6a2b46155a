#pragma once

#include "platform/DefaultsValue.h"

#include <QString>

#include <optional>

// How a stored object is read as a setting. Pure functions of what is stored, so
// one table test covers them all.
namespace DefaultsReading {

using Stored = std::optional<DefaultsValue>;

// "stored Boolean, else D": a Boolean, or a number that is exactly 0 or 1;
// anything else (absent, strings, other numbers, data) gives the fallback.
bool storedBool(const Stored& stored, bool fallback);

// "Boolean reading": absent → false; a Boolean as itself; a number when ≠ 0 (NaN
// is false); a string when, after leading blanks, an optional sign and leading
// zeros, the next character is one of Y y T t 1-9 ("YES", "true", "0001" are
// true; "NO", "0", "" false); data → false.
bool boolReading(const Stored& stored);

// "string, else D": only strings are strings.
QString stringReading(const Stored& stored, const QString& fallback = {});

// Integer reading: absent → 0; Booleans as 0/1; integers as themselves; doubles
// truncated toward zero (saturating at the 64-bit limits, NaN → 0); strings by
// their leading decimal integer after blanks and an optional sign (0 when none,
// saturating); data → 0.
qint64 integerReading(const Stored& stored);

// Double reading: absent → 0; Booleans as 0/1; numbers as themselves; strings by
// their leading decimal floating-point number after blanks (0 when none); data → 0.
double doubleReading(const Stored& stored);

} // namespace DefaultsReading
