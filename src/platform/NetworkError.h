#pragma once

#include "platform/TamsoError.h"

// A request or connection that failed below HTTP: refused, unreachable, timed
// out, cancelled, or a TLS failure. The description is Qt's own error text,
// except for a time-out, which always reads the same.
class NetworkError : public TamsoError
{
public:
    using TamsoError::TamsoError;

    static NetworkError timedOut() { return NetworkError(QStringLiteral("The request timed out.")); }
};
