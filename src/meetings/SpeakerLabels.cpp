/*
 * Finds speaker labels in a transcript and puts the user's names in their place. The functions
 * that scan text share one compiled pattern, whose first group is the key looked up in the names.
 * Nothing is changed in place: each call returns a new value or the text as it came.
 */
#include "meetings/SpeakerLabels.h"

#include <QSet>

namespace SpeakerLabels {

const QRegularExpression& pattern()
{
    static const QRegularExpression expression(QStringLiteral("Speaker (\\d+):"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

QStringList numbers(const QString& text)
{
    QStringList result;
    // Seen ones in a set: a transcript may hold tens of thousands of labels.
    QSet<QString> seen;
    auto matches = pattern().globalMatch(text);
    while (matches.hasNext()) {
        QString number = matches.next().captured(1);
        if (!seen.contains(number)) {
            seen.insert(number);
            result.append(std::move(number));
        }
    }
    return result;
}

QString apply(const std::optional<Names>& names, const QString& text)
{
    if (!names || names->isEmpty())
        return text;
    auto matches = pattern().globalMatch(text);
    if (!matches.hasNext())
        return text;

    QString result;
    result.reserve(text.size());
    qsizetype cursor = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // An identifier without a name and one with a blank name both come out empty here, and
        // their label is copied unchanged. With 2 named Ann, "Speaker 2: hi" becomes "Ann: hi".
        const QString name = names->value(match.captured(1)).trimmed();
        result.append(QStringView(text).mid(cursor, match.capturedStart() - cursor));
        if (name.isEmpty())
            result.append(match.capturedView());
        else
            result.append(name).append(QLatin1Char(':'));
        cursor = match.capturedEnd();
    }
    // The rest after the last label.
    result.append(QStringView(text).mid(cursor));
    return result;
}

QString name(const QString& speaker, const Names& names)
{
    const QString trimmed = names.value(speaker).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Speaker ") + speaker : trimmed;
}

} // namespace SpeakerLabels
