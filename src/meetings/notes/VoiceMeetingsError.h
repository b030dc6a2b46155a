#pragma once

#include "platform/TamsoError.h"

// Why the meeting-notes service could not be used.
class VoiceMeetingsError : public TamsoError
{
public:
    enum class Kind {
        Rejected, // the service refused; the description is the message shown for it
        NotLinked,
        InvalidResponse,
    };

    static VoiceMeetingsError rejected(QString message);
    static VoiceMeetingsError notLinked();
    static VoiceMeetingsError invalidResponse();

    Kind kind() const { return m_kind; }

private:
    VoiceMeetingsError(Kind kind, QString description);

    Kind m_kind;
};
