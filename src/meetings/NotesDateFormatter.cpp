#include "meetings/NotesDateFormatter.h"

#include <unicode/udat.h>

using namespace Qt::StringLiterals;

struct NotesDateFormatter::Format
{
    UDateFormat* handle = nullptr;
    ~Format()
    {
        if (handle)
            udat_close(handle);
    }
};

NotesDateFormatter::NotesDateFormatter(const QByteArray& locale, const QString& zone)
    : m_format(std::make_unique<Format>())
{
    const QByteArray icuLocale = userLocale(locale, {}, {});
    UErrorCode status = U_ZERO_ERROR;
    m_format->handle = udat_open(UDAT_SHORT, UDAT_LONG, icuLocale.constData(),
                                 zone.isEmpty() ? nullptr : reinterpret_cast<const UChar*>(zone.utf16()),
                                 zone.isEmpty() ? 0 : int32_t(zone.size()), nullptr, 0, &status);
    if (U_FAILURE(status) && m_format->handle) {
        udat_close(m_format->handle);
        m_format->handle = nullptr;
    }
}

NotesDateFormatter::~NotesDateFormatter() = default;

QString NotesDateFormatter::format(const QDateTime& date) const
{
    if (!m_format->handle)
        return date.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
    const UDate instant = static_cast<UDate>(date.toMSecsSinceEpoch());
    std::lock_guard lock(m_mutex);
    UChar buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_format(m_format->handle, instant, buffer, int32_t(std::size(buffer)), nullptr, &status);
    if (U_FAILURE(status) || length < 0 || length > int32_t(std::size(buffer)))
        return date.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}

const NotesDateFormatter& NotesDateFormatter::user()
{
    static const NotesDateFormatter formatter(userLocale(qgetenv("LC_ALL"), qgetenv("LC_TIME"), qgetenv("LANG")));
    return formatter;
}

QByteArray NotesDateFormatter::userLocale(const QByteArray& all, const QByteArray& time, const QByteArray& lang)
{
    QByteArray locale = !all.isEmpty() ? all : !time.isEmpty() ? time : lang;
    // "de_DE.UTF-8@euro": the language and region are what ICU needs.
    for (const char separator : {'.', '@'}) {
        if (const qsizetype cut = locale.indexOf(separator); cut >= 0)
            locale.truncate(cut);
    }
    if (locale.isEmpty() || locale == "C" || locale == "POSIX")
        return QByteArrayLiteral("en_US_POSIX");
    return locale;
}
