/*
 * Turns a date-time text into a UTC instant in stages: the pattern fixes the shape, QDate and
 * QTime reject impossible values, and the offset is applied last.
 */
#include "meetings/notes/ServiceDateTime.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ServiceDateTime {

std::optional<QDateTime> parse(const QString& text)
{
    // ASCII digits only: \d would take every script's digits.
    static const QRegularExpression form(u"^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})"
                                         u"(?:\\.([0-9]+))?(?:(Z)|([+-])([0-9]{2}):([0-9]{2}))$"_s);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) {
        return match.capturedView(group).toInt();
    };
    const QDate date(number(1), number(2), number(3));
    // Cut or padded to three digits to read as milliseconds: "5" becomes 500, "123987" becomes 123
    // and a missing fraction 0.
    const QString fraction = match.captured(7).left(3).leftJustified(3, u'0');
    const QTime time(number(4), number(5), number(6), fraction.toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (match.captured(8).isEmpty()) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // The sign covers hours and minutes together: "-01:30" gives -5400 seconds. With "Z" the
        // offset stays 0.
        offsetSeconds = (hours * 60 + minutes) * 60 * (match.capturedView(9) == u"-" ? -1 : 1);
    }
    const QDateTime local(date, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!local.isValid())
        return std::nullopt;
    return local.toUTC();
}

} // namespace ServiceDateTime
