#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <mutex>

// The date line of a meeting's notes: the long date and the short time in the
// user's own formats ("March 5, 2024 at 3:07 PM", "5. März 2024 um 15:07").
// ICU, not QLocale: QLocale's long format adds the weekday, seconds and zone.
class NotesDateFormatter
{
public:
    // `locale` as the environment spells it ("de_DE.UTF-8") or as ICU does;
    // `zone` an IANA name, empty for the system's zone.
    explicit NotesDateFormatter(const QByteArray& locale, const QString& zone = {});
    ~NotesDateFormatter();
    NotesDateFormatter(const NotesDateFormatter&) = delete;
    NotesDateFormatter& operator=(const NotesDateFormatter&) = delete;

    QString format(const QDateTime& date) const;

    // The user's: the time locale of the environment, the system's zone; made once.
    static const NotesDateFormatter& user();
    // The locale that governs dates: LC_ALL, else LC_TIME, else LANG (the
    // first that is set and not empty), without codeset or modifier; the
    // POSIX locale when none is set or it is "C" or "POSIX".
    static QByteArray userLocale(const QByteArray& all, const QByteArray& time, const QByteArray& lang);

private:
    struct Format;
    std::unique_ptr<Format> m_format;
    mutable std::mutex m_mutex;
};
