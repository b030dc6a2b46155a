#pragma once

#include <QString>

#include <memory>

// The date line of a history card: day, abbreviated month, hour and minute in
// the order and with the separators of the user's locale, in the system's time
// zone; no year, weekday or seconds. Qt has no formatter for such a skeleton,
// so ICU builds the locale's pattern.
class HistoryDateFormat
{
public:
    // `locale` in POSIX form ("de_DE.UTF-8"); the encoding and modifier are
    // ignored, and "C", "POSIX" or empty mean plain US English.
    explicit HistoryDateFormat(const QString& locale);
    ~HistoryDateFormat();
    HistoryDateFormat(const HistoryDateFormat&) = delete;
    HistoryDateFormat& operator=(const HistoryDateFormat&) = delete;

    // The locale the user chose for times: LC_ALL, else LC_TIME, else LANG.
    static QString timeLocaleFromEnvironment();

    // `createdAt` in seconds since 2001-01-01 00:00:00 UTC, as history keeps it.
    QString format(double createdAt) const;

private:
    struct Formatter;
    std::unique_ptr<Formatter> m_formatter;
};
