/*
 * Maps each behaviour to the string the settings keep, and back.
 */
#include "core/MusicBehavior.h"

#include "platform/RawValue.h"

using namespace Qt::StringLiterals;

std::optional<MusicBehavior> MusicBehavior::fromRawValue(QStringView rawValue)
{
    return caseWithRawValue(allCases(), rawValue);
}

QString MusicBehavior::rawValue() const
{
    switch (m_value) {
    case Lower:
        return u"lower"_s;
    case Keep:
        return u"keep"_s;
    case Pause:
        break;
    }
    // Stands after the switch so that every path returns a string.
    return u"pause"_s;
}
