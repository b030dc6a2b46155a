/*
 * Converts between QDateTime and the 20-character UTC form. Both directions answer with nothing
 * instead of throwing, and keep no state.
 */
#include "core/InternetDate.h"

using namespace Qt::StringLiterals;

namespace {

// The value of the decimal digits text[from, from + count), or -1 when one is not an ASCII digit.
int digits(const QString& text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

namespace InternetDate {

std::optional<QDateTime> parse(const QString& text)
{
    // 2024-03-05T15:07:09Z
    if (text.size() != 20 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u'T' || text.at(13) != u':'
        || text.at(16) != u':' || text.at(19) != u'Z')
        return std::nullopt;
    // The size check above puts each index read from here on in range. At most four digits are
    // read at once, so the int cannot overflow.
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    // Catches the -1 of a non-digit and the year 0000. Month 13 or second 60 gets past here and is
    // refused by isValid() below.
    if (year < 1 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

std::optional<QString> format(const QDateTime& date)
{
    if (!date.isValid())
        return std::nullopt;
    const QDateTime utc = date.toUTC();
    // Taken after the conversion, which can change the year: 9999-12-31 23:30 at one hour behind
    // UTC is already in year 10000.
    const int year = utc.date().year();
    if (year < 1 || year > 9999)
        return std::nullopt;
    return utc.toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s);
}

} // namespace InternetDate
