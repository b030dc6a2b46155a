/*
 * Builds the service's errors through one factory per kind, as the constructor is private. A
 * refusal brings its own message; the other two use fixed texts, passed to TamsoError as the
 * description.
 */
#include "meetings/notes/VoiceMeetingsError.h"

#include "meetings/notes/VoiceMeetingsTexts.h"

VoiceMeetingsError::VoiceMeetingsError(Kind kind, QString description)
    : TamsoError(std::move(description))
    , m_kind(kind)
{
}

VoiceMeetingsError VoiceMeetingsError::rejected(QString message)
{
    return VoiceMeetingsError(Kind::Rejected, std::move(message));
}

VoiceMeetingsError VoiceMeetingsError::notLinked()
{
    return VoiceMeetingsError(Kind::NotLinked, VoiceMeetingsTexts::notLinked.toString());
}

VoiceMeetingsError VoiceMeetingsError::invalidResponse()
{
    return VoiceMeetingsError(Kind::InvalidResponse, VoiceMeetingsTexts::invalidResponse.toString());
}
