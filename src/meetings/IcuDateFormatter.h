#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <memory>
#include <mutex>

// Dates and times in a locale's own formats through ICU ("March 5, 2024",
// "3:07 PM", "15:07", "Mar 5, 3:07 PM"). ICU, not QLocale: QLocale's formats
// add the weekday, seconds and the zone, miss the locale's own spaces, and
// have nothing for a set of fields such as "day, month, hour and minute".
class IcuDateFormatter
{
public:
    enum class Style { None, Short, Long };

    // The date line of a history card and of a recent meeting: day,
    // abbreviated month, hour in the locale's clock (with its AM/PM marker
    // where it uses one) and minute; no year, weekday or seconds.
    static constexpr QStringView dateLineSkeleton = u"dMMMjmm";

    // `locale` as the environment spells it ("de_DE.UTF-8") or as ICU does;
    // `zone` an IANA name, empty for the system's zone.
    IcuDateFormatter(const QByteArray& locale, const QString& zone, Style date, Style time);
    // The locale's own pattern for the fields of an ICU `skeleton`, in the
    // order and with the separators the locale uses.
    IcuDateFormatter(const QByteArray& locale, const QString& zone, QStringView skeleton);
    ~IcuDateFormatter();
    IcuDateFormatter(const IcuDateFormatter&) = delete;
    IcuDateFormatter& operator=(const IcuDateFormatter&) = delete;

    // Safe from any thread.
    QString format(const QDateTime& date) const;

    // The locale that governs dates: LC_ALL, else LC_TIME, else LANG (the
    // first that is set and not empty), without codeset or modifier; the
    // POSIX locale when none is set or it is "C" or "POSIX".
    static QByteArray userLocale(const QByteArray& all, const QByteArray& time, const QByteArray& lang);
    // The same from this process's environment.
    static QByteArray userLocale();

private:
    struct Format;
    std::unique_ptr<Format> m_format;
    const bool m_withDate;
    mutable std::mutex m_mutex;
};
