#include "history/HistoryDateFormat.h"

#include <QByteArray>

#include <cmath>
#include <cstdlib>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

namespace {

// Day, abbreviated month, hour in the locale's clock (with its AM/PM marker
// where it uses one), minute.
constexpr char16_t skeleton[] = u"dMMMjmm";
// 2001-01-01 00:00:00 UTC in milliseconds since 1970.
constexpr double referenceDateMilliseconds = 978307200000.0;

icu::Locale icuLocale(const QString& posix)
{
    QString name = posix.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        name = QStringLiteral("en_US_POSIX");
    icu::Locale locale(name.toLatin1().constData());
    // A name ICU cannot take (too long, say) leaves the locale bogus, and ICU's
    // formatters crash on a bogus locale: the root locale's forms stand in.
    return locale.isBogus() ? icu::Locale::getRoot() : locale;
}

QString toQString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

struct HistoryDateFormat::Formatter
{
    std::unique_ptr<icu::SimpleDateFormat> format;
};

HistoryDateFormat::HistoryDateFormat(const QString& locale)
    : m_formatter(std::make_unique<Formatter>())
{
    const icu::Locale icu = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu, status));
    if (U_FAILURE(status))
        return;
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status))
        return;
    // The default time zone: TZ, else the system's.
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, icu, status);
    if (U_SUCCESS(status))
        m_formatter->format = std::move(format);
}

HistoryDateFormat::~HistoryDateFormat() = default;

QString HistoryDateFormat::timeLocaleFromEnvironment()
{
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty())
            return QString::fromLatin1(value);
    }
    return {};
}

QString HistoryDateFormat::format(double createdAt) const
{
    if (!m_formatter->format || !std::isfinite(createdAt))
        return {};
    icu::UnicodeString text;
    m_formatter->format->format(referenceDateMilliseconds + createdAt * 1000.0, text);
    return toQString(text);
}
