/*
 * Converts a call side to its stored text and back; the return after the switch serves Microphone,
 * the default value.
 */
#include "meetings/SpeakerSource.h"

#include "platform/RawValue.h"

using namespace Qt::StringLiterals;

std::optional<SpeakerSource> SpeakerSource::fromRawValue(QStringView rawValue)
{
    return caseWithRawValue(allCases(), rawValue);
}

QString SpeakerSource::rawValue() const
{
    switch (m_value) {
    case Call:
        return u"call"_s;
    case Microphone:
        break;
    }
    return u"microphone"_s;
}
