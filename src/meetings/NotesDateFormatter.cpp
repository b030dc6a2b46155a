/*
 * Fixes the style to a long date with a short time, and builds the shared formatter on first use.
 */
#include "meetings/NotesDateFormatter.h"

NotesDateFormatter::NotesDateFormatter(const QByteArray& locale, const QString& zone)
    : m_format(locale, zone, IcuDateFormatter::Style::Long, IcuDateFormatter::Style::Short)
{
}

const NotesDateFormatter& NotesDateFormatter::user()
{
    static const NotesDateFormatter formatter(IcuDateFormatter::userLocale());
    return formatter;
}
