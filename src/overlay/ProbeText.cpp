/*
 * Turns values into text for the log. Points, sizes and rectangles are all put together from
 * number(), so a coordinate reads the same in each of them, while foreign() flattens outside text
 * to a single line.
 */
#include "overlay/ProbeText.h"

#include <algorithm>
#include <charconv>

namespace ProbeText {

QString boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString number(double value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // The length counts only on success; on an error the text stays empty, and the check below
    // keeps it from turning into a bare ".0".
    QString text = QString::fromLatin1(buffer, error == std::errc() ? end - buffer : 0);
    // Only plain integers get the point: "1e+20", "inf" and "nan" stay as they are.
    const bool integral =
        !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit() || c == u'-'; });
    // "-3" is all digits and minus, so it becomes "-3.0"; "0.5" has its point already.
    if (integral)
        text += QLatin1String(".0");
    return text;
}

QString point(QPointF point)
{
    return u'(' + number(point.x()) + QLatin1String(", ") + number(point.y()) + u')';
}

QString size(QSizeF size)
{
    return point(QPointF(size.width(), size.height()));
}

QString rect(const QRectF& rect)
{
    return u'(' + number(rect.x()) + QLatin1String(", ") + number(rect.y()) + QLatin1String(", ") + number(rect.width())
           + QLatin1String(", ") + number(rect.height()) + u')';
}

QString foreign(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        // Tested before the category: a line feed is a control character too and would otherwise
        // come out as "?".
        if (c == u'\n')
            shown += QLatin1String("\\n");
        else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            shown += u'?';
        else
            shown += c;
    }
    return shown;
}

} // namespace ProbeText
