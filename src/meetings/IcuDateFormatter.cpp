/*
 * Opens an ICU date format once, in either constructor, and reuses it for every later format()
 * call. A constructor that cannot open one does not throw: it leaves the handle null, and format()
 * then writes a fixed Qt pattern instead. Locale names pass through userLocale() before ICU sees
 * them.
 */
#include "meetings/IcuDateFormatter.h"

#include <array>
#include <unicode/locid.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>

using namespace Qt::StringLiterals;

namespace {

UDateFormatStyle icuStyle(IcuDateFormatter::Style style)
{
    switch (style) {
    case IcuDateFormatter::Style::None:
        return UDAT_NONE;
    case IcuDateFormatter::Style::Short:
        return UDAT_SHORT;
    case IcuDateFormatter::Style::Long:
        return UDAT_LONG;
    }
    return UDAT_NONE;
}

// The ICU name of `locale`. A name ICU cannot take (too long, say) would make
// a bogus locale, on which ICU's formatters fail: the root locale's forms
// stand in.
QByteArray icuLocaleName(const QByteArray& locale)
{
    // Given as the first argument, the name loses its codeset and modifier, and an empty one
    // becomes "en_US_POSIX".
    const QByteArray name = IcuDateFormatter::userLocale(locale, {}, {});
    return icu::Locale(name.constData()).isBogus() ? QByteArrayLiteral("root") : name;
}

// Null makes ICU use its default zone. Otherwise the pointer is into the buffer of `zone`, which
// must stay alive and unchanged while ICU reads it.
const UChar* icuZone(const QString& zone)
{
    return zone.isEmpty() ? nullptr : reinterpret_cast<const UChar*>(zone.utf16());
}

} // namespace

struct IcuDateFormatter::Format
{
    UDateFormat* handle = nullptr;
    ~Format()
    {
        if (handle)
            udat_close(handle);
    }
};

IcuDateFormatter::IcuDateFormatter(const QByteArray& locale, const QString& zone, Style date, Style time)
    : m_format(std::make_unique<Format>())
    , m_withDate(date != Style::None)
{
    const QByteArray icuLocale = icuLocaleName(locale);
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes the time style before the date style, the reverse of this constructor's order.
    m_format->handle = udat_open(icuStyle(time), icuStyle(date), icuLocale.constData(), icuZone(zone),
                                 int32_t(zone.size()), nullptr, 0, &status);
    // Whatever fails, the handle ends up null, the one thing format() tests.
    if (U_FAILURE(status) && m_format->handle) {
        udat_close(m_format->handle);
        m_format->handle = nullptr;
    }
}

IcuDateFormatter::IcuDateFormatter(const QByteArray& locale, const QString& zone, QStringView skeleton)
    : m_format(std::make_unique<Format>())
    , m_withDate(true)
{
    const QByteArray icuLocale = icuLocaleName(locale);
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator* generator = udatpg_open(icuLocale.constData(), &status);
    if (U_FAILURE(status)) {
        if (generator)
            udatpg_close(generator);
        return;
    }
    // A pattern that does not fit sets a failure status, so the handle stays null. One of exactly
    // 128 units has no terminator, which is fine because its length is passed on.
    std::array<UChar, 128> pattern {};
    const int32_t length =
        udatpg_getBestPattern(generator, reinterpret_cast<const UChar*>(skeleton.utf16()), int32_t(skeleton.size()),
                              pattern.data(), int32_t(pattern.size()), &status);
    udatpg_close(generator);
    if (U_FAILURE(status) || length <= 0 || length > int32_t(pattern.size()))
        return;
    // UDAT_PATTERN in both style places tells ICU to use the pattern given instead of a predefined
    // style.
    m_format->handle = udat_open(UDAT_PATTERN, UDAT_PATTERN, icuLocale.constData(), icuZone(zone), int32_t(zone.size()),
                                 pattern.data(), length, &status);
    if (U_FAILURE(status) && m_format->handle) {
        udat_close(m_format->handle);
        m_format->handle = nullptr;
    }
}

// Defined here because the unique_ptr needs the complete Format to delete it, and the header only
// declares that type.
IcuDateFormatter::~IcuDateFormatter() = default;

QString IcuDateFormatter::format(const QDateTime& date) const
{
    if (!date.isValid())
        return {};
    // A formatter opened without a date falls back to the time alone, such as "15:07".
    const QString fallback = m_withDate ? u"yyyy-MM-dd HH:mm"_s : u"HH:mm"_s;
    if (!m_format->handle)
        return date.toLocalTime().toString(fallback);
    // UDate also counts milliseconds since 1970 in UTC, so the number needs no conversion.
    const UDate instant = static_cast<UDate>(date.toMSecsSinceEpoch());
    // The mutex belongs to the object: calls on one formatter take turns with its handle, while
    // separate formatters do not wait for each other.
    std::lock_guard lock(m_mutex);
    UChar buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_format(m_format->handle, instant, buffer, int32_t(std::size(buffer)), nullptr, &status);
    if (U_FAILURE(status) || length < 0 || length > int32_t(std::size(buffer)))
        return date.toLocalTime().toString(fallback);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}

QByteArray IcuDateFormatter::userLocale(const QByteArray& all, const QByteArray& time, const QByteArray& lang)
{
    QByteArray locale = !all.isEmpty() ? all : !time.isEmpty() ? time : lang;
    // "de_DE.UTF-8@euro": the language and region are what ICU needs.
    for (const char separator : {'.', '@'}) {
        // Cutting at '.' turns "de_DE.UTF-8@euro" into "de_DE" at once; the pass for '@' serves
        // names without a codeset, such as "de_DE@euro".
        if (const qsizetype cut = locale.indexOf(separator); cut >= 0)
            locale.truncate(cut);
    }
    // Tested after the cuts, so that "C.UTF-8", by now "C", counts as POSIX too.
    if (locale.isEmpty() || locale == "C" || locale == "POSIX")
        return QByteArrayLiteral("en_US_POSIX");
    return locale;
}

QByteArray IcuDateFormatter::userLocale()
{
    return userLocale(qgetenv("LC_ALL"), qgetenv("LC_TIME"), qgetenv("LANG"));
}
