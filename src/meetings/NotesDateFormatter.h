#pragma once

#include "meetings/IcuDateFormatter.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The date line of a meeting's notes: the long date and the short time in the
// user's own formats ("March 5, 2024 at 3:07 PM", "5. März 2024 um 15:07").
class NotesDateFormatter
{
public:
    // `locale` as the environment spells it ("de_DE.UTF-8") or as ICU does;
    // `zone` an IANA name, empty for the system's zone.
    explicit NotesDateFormatter(const QByteArray& locale, const QString& zone = {});

    QString format(const QDateTime& date) const { return m_format.format(date); }

    // The user's: the time locale of the environment, the system's zone; made once.
    static const NotesDateFormatter& user();
    // See IcuDateFormatter::userLocale.
    static QByteArray userLocale(const QByteArray& all, const QByteArray& time, const QByteArray& lang)
    {
        return IcuDateFormatter::userLocale(all, time, lang);
    }

private:
    IcuDateFormatter m_format;
};
