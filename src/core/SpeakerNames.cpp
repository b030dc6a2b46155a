/*
 * Tidies the map of speaker names and exchanges its first two entries; both functions return a new
 * map and leave the argument alone.
 */
#include "core/SpeakerNames.h"

#include "core/Graphemes.h"

namespace SpeakerNames {

QMap<QString, QString> cleaned(const QMap<QString, QString>& names)
{
    QMap<QString, QString> result;
    for (auto name = names.cbegin(); name != names.cend(); ++name) {
        const QString trimmed = name.value().trimmed();
        if (!trimmed.isEmpty())
            result.insert(name.key(), Graphemes::leading(trimmed, maximumLength));
    }
    return result;
}

QMap<QString, QString> swappedFirstTwo(const QMap<QString, QString>& names)
{
    const QString first = names.value(QStringLiteral("1")).trimmed();
    const QString second = names.value(QStringLiteral("2")).trimmed();
    QMap<QString, QString> result = names;
    // The fallback label is stored as a real name: an empty map becomes {"1": "Speaker 2", "2":
    // "Speaker 1"}.
    result.insert(QStringLiteral("1"), second.isEmpty() ? labelPrefix.toString() + QStringLiteral("2") : second);
    result.insert(QStringLiteral("2"), first.isEmpty() ? labelPrefix.toString() + QStringLiteral("1") : first);
    return result;
}

} // namespace SpeakerNames
