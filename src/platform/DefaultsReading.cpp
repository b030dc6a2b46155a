/*
 * Turns a stored value of whatever type into the Boolean, string, integer or double a setting asks
 * for. Each public reading first settles the absent case, then goes by the held type, leaving
 * strings and double-to-integer conversion to the helpers. The string helpers share one pattern:
 * skip blanks, step over an optional sign, judge what follows and ignore trailing text. Unusable
 * input gives zero, false or the fallback rather than an error. Apart from the C locale, nothing
 * is kept between calls.
 */
#include "platform/DefaultsReading.h"

#include "platform/Overloaded.h"

#include <cmath>
#include <limits>
#include <locale.h>
#include <stdlib.h>

using namespace Qt::StringLiterals;

namespace {

// QChar::isDigit() also accepts digits of other scripts, which would break the subtraction of '0'
// in stringAsInteger().
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Returns text.size() when only blanks remain, so callers check the bound before reading a
// character.
qsizetype skipBlanks(const QString& text, qsizetype at = 0)
{
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    return at;
}

bool stringAsBool(const QString& text)
{
    qsizetype at = skipBlanks(text);
    if (at < text.size() && (text.at(at) == u'+' || text.at(at) == u'-'))
        ++at;
    // "-007" stops at the 7 and is true; "0.5" stops at the point and is false, although
    // doubleReading() gives 0.5.
    while (at < text.size() && text.at(at) == u'0')
        ++at;
    if (at == text.size())
        return false;
    const QChar next = text.at(at);
    return next == u'Y' || next == u'y' || next == u'T' || next == u't' || (next >= u'1' && next <= u'9');
}

qint64 stringAsInteger(const QString& text)
{
    qsizetype at = skipBlanks(text);
    bool negative = false;
    if (at < text.size() && (text.at(at) == u'+' || text.at(at) == u'-')) {
        negative = text.at(at) == u'-';
        ++at;
    }
    // The magnitude of the most negative value is one more than the largest positive one.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (; at < text.size() && isAsciiDigit(text.at(at)); ++at) {
        const quint64 digit = text.at(at).unicode() - u'0';
        // Tests before multiplying, so the product cannot wrap. For a positive number,
        // 922337203685477580 still takes a 7, but an 8 lowers the quotient to 922337203685477579
        // and saturates. Once at the limit, further digits leave it there.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (!negative)
        return qint64(magnitude);
    // 2^63 does not fit a positive qint64, so the minimum is returned directly instead of by
    // negation.
    return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
}

qint64 doubleAsInteger(double value)
{
    // 2^63 is exact as a double; anything at or beyond it saturates.
    constexpr double bound = 9223372036854775808.0;
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value >= bound)
        return std::numeric_limits<qint64>::max();
    // -2^63 itself fits, hence < here but >= above.
    if (value < -bound)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

// The C locale, whatever the process locale says: QCoreApplication adopts the
// user's locale, whose decimal separator may be a comma.
locale_t cLocale()
{
    // Built on the first call and reused by later ones; a local static is initialised once even
    // when threads race.
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

double stringAsDouble(const QString& text)
{
    // Take the longest prefix that is a decimal number ([sign] digits [. digits]
    // [e [sign] digits]); hexadecimal, "inf" and "nan" are not decimal numbers.
    const qsizetype start = skipBlanks(text);
    qsizetype at = start;
    auto digitsFrom = [&](qsizetype from) {
        while (from < text.size() && isAsciiDigit(text.at(from)))
            ++from;
        return from;
    };
    if (at < text.size() && (text.at(at) == u'+' || text.at(at) == u'-'))
        ++at;
    const qsizetype integerEnd = digitsFrom(at);
    bool hasDigits = integerEnd > at;
    at = integerEnd;
    if (at < text.size() && text.at(at) == u'.') {
        const qsizetype fractionEnd = digitsFrom(at + 1);
        hasDigits = hasDigits || fractionEnd > at + 1;
        at = fractionEnd;
    }
    // "5." and ".5" pass; a lone "." or sign does not.
    if (!hasDigits)
        return 0;
    if (at < text.size() && (text.at(at) == u'e' || text.at(at) == u'E')) {
        qsizetype exponent = at + 1;
        if (exponent < text.size() && (text.at(exponent) == u'+' || text.at(exponent) == u'-'))
            ++exponent;
        const qsizetype exponentEnd = digitsFrom(exponent);
        // An exponent without digits is left out: "2e+" reads as 2, "2e3x" as 2000.
        if (exponentEnd > exponent)
            at = exponentEnd;
    }
    // strtod rounds correctly and overflows to ±HUGE_VAL, underflows towards 0.
    const QByteArray number = text.sliced(start, at - start).toLatin1();
    return ::strtod_l(number.constData(), nullptr, cLocale());
}

} // namespace

namespace DefaultsReading {

// A stored 2 gives the fallback here but true in boolReading(). NaN equals neither 0 nor 1, so it
// gives the fallback too.
bool storedBool(const Stored& stored, bool fallback)
{
    if (!stored)
        return fallback;
    return std::visit(Overloaded {
                          [](bool value) { return value; },
                          [fallback](qint64 value) { return value == 0 || value == 1 ? value == 1 : fallback; },
                          [fallback](double value) { return value == 0.0 || value == 1.0 ? value == 1.0 : fallback; },
                          [fallback](const QString&) { return fallback; },
                          [fallback](const QByteArray&) { return fallback; },
                      },
                      stored->storage());
}

bool boolReading(const Stored& stored)
{
    if (!stored)
        return false;
    return std::visit(Overloaded {
                          [](bool value) { return value; },
                          [](qint64 value) { return value != 0; },
                          // NaN is not a number that is ≠ 0 in any useful sense; it reads as false.
                          [](double value) { return !std::isnan(value) && value != 0.0; },
                          [](const QString& value) { return stringAsBool(value); },
                          [](const QByteArray&) { return false; },
                      },
                      stored->storage());
}

QString stringReading(const Stored& stored, const QString& fallback)
{
    // The type check comes first because std::get throws on another type.
    if (stored && stored->isString())
        return std::get<QString>(stored->storage());
    return fallback;
}

// Text can read differently than in doubleReading(): "1e3" is 1 here, since digits stop at the e,
// and 1000 there.
qint64 integerReading(const Stored& stored)
{
    if (!stored)
        return 0;
    return std::visit(Overloaded {
                          [](bool value) { return qint64(value ? 1 : 0); },
                          [](qint64 value) { return value; },
                          [](double value) { return doubleAsInteger(value); },
                          [](const QString& value) { return stringAsInteger(value); },
                          [](const QByteArray&) { return qint64(0); },
                      },
                      stored->storage());
}

double doubleReading(const Stored& stored)
{
    if (!stored)
        return 0;
    // Integers beyond 2^53 may be rounded to a nearby double.
    return std::visit(Overloaded {
                          [](bool value) { return value ? 1.0 : 0.0; },
                          [](qint64 value) { return double(value); },
                          [](double value) { return value; },
                          [](const QString& value) { return stringAsDouble(value); },
                          [](const QByteArray&) { return 0.0; },
                      },
                      stored->storage());
}

} // namespace DefaultsReading
