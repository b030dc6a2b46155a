/*
 * Maps each music behavior to its text and back; the lookup compares against rawValue(), so the
 * spellings live in one place.
 */
#include "dictation/MusicBehavior.h"

using namespace Qt::StringLiterals;

std::optional<MusicBehavior> MusicBehavior::fromRawValue(QStringView rawValue)
{
    for (MusicBehavior behavior : allCases()) {
        if (behavior.rawValue() == rawValue) {
            return behavior;
        }
    }
    // Matching is exact, case included.
    return std::nullopt;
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
    return u"pause"_s;
}
