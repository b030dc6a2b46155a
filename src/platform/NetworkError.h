#pragma once

#include "platform/TamsoError.h"

// A request or connection that failed below HTTP: refused, unreachable, timed
// out, cancelled, or a TLS failure. The description is Qt's own error text.
class NetworkError : public TamsoError
{
public:
    using TamsoError::TamsoError;
};
