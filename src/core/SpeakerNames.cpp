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

} // namespace SpeakerNames
